// The holder as a behaviour of a scene object.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "profile/das_controller.h"
#include "profile/default_avatar.h"
#include "profile_fixture.h"

namespace domino::testing {
namespace {

using engine::Engine;

// Checks the profile holder as a component on a scene object: the first one made becomes
// DasController::Instance and outlives scene loads, while a later one is dropped. Its guest name
// is drawn from the engine's random source and its default picture from the engine's resources, so
// both must be set up before the component is added.
TEST_F(ProfileTest, HolderObjectSurvivesSceneLoadsAndADuplicateIsDestroyed) {
    registerProfileBehaviours();
    Engine e;
    e.registerScene("First", nlohmann::json::parse(R"({"objects": [
        {"name": "Das", "behaviours": [{"class": "DasController"}]}]})"));
    e.registerScene("Second", nlohmann::json::parse(R"({"objects": [
        {"name": "Das", "behaviours": [{"class": "DasController"}]}]})"));
    ASSERT_TRUE(e.loadScene("First"));
    DasController* first = DasController::Instance;
    ASSERT_NE(first, nullptr);
    // Copied by value, so the later comparison is with the name as it was before the second load.
    const std::string name = *first->das.name;

    // Loading the scene again makes a second holder: it is dropped, the first stays.
    ASSERT_TRUE(e.loadScene("Second"));
    // Gives the duplicate's destruction time to finish before the holders are counted.
    e.runFrames(2);
    EXPECT_EQ(DasController::Instance, first);
    EXPECT_EQ(e.findObjectsOfType<DasController>().size(), 1u);
    EXPECT_EQ(first->das.name, name);
    EXPECT_FALSE(first->destroyed());
}

TEST_F(ProfileTest, EntranceSceneMakesTheHolderAndTableKeepsIt) {
    registerProfileBehaviours();
    Engine e;
    ASSERT_TRUE(e.loadScene("Entrance"));
    DasController* holder = DasController::Instance;
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(std::filesystem::exists(profilePath()));
    ASSERT_TRUE(e.loadScene("Table"));
    e.runFrames(1);
    EXPECT_EQ(DasController::Instance, holder);
    EXPECT_EQ(e.findObjectsOfType<DasController>().size(), 1u);
}

TEST_F(ProfileTest, GuestLettersComeFromTheEnginesRandomSource) {
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        // Without this the second run could read back the name saved by the first, and the two
        // would match whatever the seed.
        corvalixConfigData::deleteData();
        engine::EngineOptions options;
        options.seed = 4242;
        Engine e(std::move(options));
        auto* object = e.createObject("Das");
        auto* holder = object->addComponent<DasController>();
        ASSERT_EQ(DasController::Instance, holder);
        names.push_back(*holder->das.name);
    }
    EXPECT_EQ(names[0], names[1]);
}

TEST_F(ProfileTest, DefaultAvatarIsTheEnginesPictureResource) {
    Engine e;
    // The odd 7 by 5 size identifies this picture once it has been encoded and decoded again.
    e.resources().registerPicture(kGenericLocalAvatarPath,
                                  engine::Picture(7, 5, engine::Rgba8{200, 10, 10, 255}));
    auto* holder = e.createObject("Das")->addComponent<DasController>();
    ASSERT_TRUE(holder->das.local_picture.has_value());
    const Image avatar = ClientConfig::textureDecode(*holder->das.local_picture);
    EXPECT_EQ(avatar.width, 7);
    EXPECT_EQ(avatar.height, 5);
    // The red channel started at 200; the loose bound allows for some change in the encoding.
    EXPECT_GT(avatar.pixel(3, 2)[0], 150);
}

}  // namespace
}  // namespace domino::testing
