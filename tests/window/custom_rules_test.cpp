// The player's own rule set, kept in the stored profile, is offered in the
// rank bar's Rules list beside the named sets, and can be chosen there.
#include "table_fixture.h"

namespace domino::testing {
namespace {

class WindowCustomRulesTest : public WindowTableTest {
  protected:
    // The profile as a earlier session stored it: written to the file and
    // read back by a fresh holder, as the next start of the program would.
    void beforeTable() override {
        Rule own;
        own.maxPoints = 60;
        own.RoundRobinStart = false;
        profile->holder->das.customRules = own;
        profile->holder->das.rules = "CUSTOM";
        profile->holder->saveProfile();
        DasController::Instance = nullptr;
        profile->holder = std::make_unique<DasController>();
        profile->holder->Awake();
    }
    std::vector<std::string> drawnTexts() {
        std::vector<std::string> out;
        for (const auto& [text, where] : w->backend->drawnTexts()) out.push_back(text);
        return out;
    }
};

TEST_F(WindowCustomRulesTest, TheStoredCustomSetIsOfferedAndCanBeChosen) {
    ASSERT_TRUE(profile->holder->das.customRules) << "the profile file keeps the custom set";
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    auto* rules = e->find("/Canvas/RankBar/Rules Button")->getComponent<engine::Dropdown>();
    ASSERT_NE(rules, nullptr);
    auto* label = e->find("/Canvas/RankBar/Rules Button/Label")->getComponent<engine::Text>();
    // The stored choice stands.
    EXPECT_EQ(profile->holder->das.rules.value_or(""), "CUSTOM");
    EXPECT_EQ(label->text, "60 pts");
    EXPECT_EQ(driver->currentRule().maxPoints, 60);

    // The list, as drawn: the five named sets and the player's own.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Rules Button"));
    e->runFrames(2);
    const auto texts = drawnTexts();
    for (const char* option : {"FID (200)", "UN (49)", "CUSTOM (60)"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), option), texts.end())
            << "\"" << option << "\" is not in the drawn list";
    int custom = -1;
    for (std::size_t i = 0; i < rules->options().size(); ++i)
        if (rules->options()[i].text.rfind("CUSTOM", 0) == 0) custom = static_cast<int>(i);
    ASSERT_GE(custom, 0);

    // Chosen in the list after another set, it is the game's rule set again.
    rules->setValue(0);
    e->runFrames(2);
    EXPECT_EQ(label->text, "200 pts");
    rules->setValue(custom);
    e->runFrames(2);
    EXPECT_EQ(profile->holder->das.rules.value_or(""), "CUSTOM");
    EXPECT_EQ(label->text, "60 pts");
}

}  // namespace
}  // namespace domino::testing
