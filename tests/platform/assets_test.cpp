/*
 * Checks that the assets directory exists on disk and how nullable strings convert to and from
 * JSON.
 */
#include "platform/assets.h"

#include <gtest/gtest.h>

#include "platform/nullable.h"

TEST(Assets, FolderExists) {
    EXPECT_TRUE(std::filesystem::is_directory(domino::assetsDir()));
}

TEST(NullableString, NullAndEmptyTravelDifferentlyAsJson) {
    domino::NullableString none;
    domino::NullableString empty = "";
    EXPECT_EQ(nlohmann::json(none).dump(), "null");
    EXPECT_EQ(nlohmann::json(empty).dump(), "\"\"");
    // Reading null must yield no value; a throw also fails the test.
    EXPECT_FALSE(nlohmann::json::parse("null").get<domino::NullableString>().has_value());
}
