// The language switch reaches the profile file, and the next start comes up
// in the stored language.
#include <gtest/gtest.h>

#include <fstream>

#include "../profile/profile_fixture.h"
#include "platform/assets.h"
#include "profile/lang_controller.h"

namespace {

using domino::DasController;
using domino::LangController;

// Plays several starts of the game within one test process. The profile file is what links them:
// one holder stores the language, and a later holder and a fresh controller must pick it up.
class LanguageInTheProfile : public domino::testing::ProfileTest {
  protected:
    // A start of the process: a new holder reads the profile file.
    std::unique_ptr<DasController> start() {
        // Clears the previous holder first, so that the new one comes up as the only holder, as in
        // a new process.
        DasController::Instance = nullptr;
        auto holder = std::make_unique<DasController>();
        holder->Awake();
        return holder;
    }
    static LangController shipped() {
        return LangController(domino::assetsDir(), [](auto&) {});
    }
};

TEST_F(LanguageInTheProfile, EachStepOfTheCycleIsStoredAndShownAtTheNextStart) {
    auto first = start();
    ASSERT_EQ(first->das.language, "en");  // a new guest profile
    LangController lang = shipped();
    std::string code = "en";
    for (const char* expected : {"es", "pt", "en"}) {
        // The next code comes from the holder's own profile, so the cycle only advances if
        // storeLanguage also updated the profile in memory.
        code = std::string(domino::nextLanguage(first->das.language.value_or("")));
        ASSERT_EQ(code, expected);
        domino::beginLanguageSwitch(code, "", lang);
        ASSERT_TRUE(domino::storeLanguage(code));

        auto next = start();
        EXPECT_EQ(next->das.language, code);
        // A new controller begins in English, so reaching "es" or "pt" shows that the stored
        // profile was applied.
        LangController atSignIn = shipped();
        domino::useProfileLanguage(next->das, atSignIn);
        EXPECT_EQ(atSignIn.currentLanguage(), code);
        EXPECT_EQ(atSignIn.Translate("ANguest_register"), atSignIn.Find("ANguest_register", code));
        next.reset();
        // storeLanguage works through Instance, which start() moved to the second holder. Pointing
        // it back lets the next step update first again.
        DasController::Instance = first.get();
    }
}

TEST_F(LanguageInTheProfile, AFailedWriteIsLoggedAndTheSwitchStands) {
    auto holder = start();
    // The data folder becomes a path below a plain file: nothing can be written.
    const auto blocker = dir / "blocker";
    std::ofstream(blocker) << "x";
    domino::setDataDirOverride(blocker / "data");
    LangController lang = shipped();
    domino::beginLanguageSwitch("pt", "", lang);
    // The failed write is reported, but the language stays changed in both the controller and the
    // profile in memory.
    EXPECT_FALSE(domino::storeLanguage("pt"));
    EXPECT_EQ(lang.currentLanguage(), "pt");
    EXPECT_EQ(holder->das.language, "pt");
    EXPECT_FALSE(log.empty());
}

TEST_F(LanguageInTheProfile, NoHolderMeansNothingIsWritten) {
    DasController::Instance = nullptr;
    EXPECT_FALSE(domino::storeLanguage("es"));
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
}

TEST_F(LanguageInTheProfile, AProfileWithoutAKnownLanguageStartsInEnglish) {
    // Null, empty and unknown stored values are all treated alike.
    for (const domino::NullableString& stored :
         {domino::NullableString{}, domino::NullableString{""}, domino::NullableString{"fr"}}) {
        domino::ClientConfig profile;
        profile.language = stored;
        LangController lang = shipped();
        domino::useProfileLanguage(profile, lang);
        EXPECT_EQ(lang.currentLanguage(), "en") << stored.value_or("(null)");
    }
}

}  // namespace
