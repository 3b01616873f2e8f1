// The my-table form: its fields and their patterns, the rule-set drop-down
// with the custom rule editor, and creating the table, which hands over to
// the online table flow.
#include <algorithm>
#include <ctime>

#include "net/wire/web_records.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/invitation_link.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

constexpr const char* kForm = "/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable";
constexpr int kMinTarget = 50;
constexpr int kMaxTarget = 500;

// The editor's switches, in their order.
constexpr const char* kRuleSwitches[] = {"accOwnPoints", "force66OnFirstMatch", "winOnTie",
                                         "firstTeamWins", "RoundRobinStart"};

// What a switch shows of its field: two of them show the opposite.
bool switchShows(const Rule& r, std::string_view field) {
    if (field == "accOwnPoints") return r.accOwnPoints;
    if (field == "force66OnFirstMatch") return r.force66OnFirstMatch;
    if (field == "winOnTie") return !r.winOnTie;
    if (field == "firstTeamWins") return r.firstTeamWins;
    // The fall-through case stands for RoundRobinStart, so a name added to kRuleSwitches needs its
    // own test above this line.
    return !r.RoundRobinStart;
}

// The label is lit as its switch is, except for firstTeamWins, which also needs winOnTie: with
// firstTeamWins true and winOnTie false the switch shows on but the label is gray.
bool labelLit(const Rule& r, std::string_view field) {
    if (field == "firstTeamWins") return r.firstTeamWins && r.winOnTie;
    return switchShows(r, field);
}

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

// Created on first use and then reused, so the editor's listeners can ask for it at each change
// and reach the same rule that changeMyTableRules last filled.
Rule& UIController::editedRule() {
    if (!editedRule_) editedRule_ = std::make_unique<Rule>();
    return *editedRule_;
}

// An empty path gives the form itself, any other path is looked up below it. The result is null
// when the form or the object is not there, and callers test for that.
engine::GameObject* UIController::myTableObject(std::string_view relativePath) const {
    auto* form = const_cast<UIController*>(this)->engine().find(kForm);
    if (!form) return nullptr;
    return relativePath.empty() ? form : form->find(relativePath);
}

engine::InputField* UIController::myTableField(std::string_view name) const {
    auto* o = myTableObject("Canvas/LeftPanel/" + std::string(name));
    return o ? o->getComponent<engine::InputField>() : nullptr;
}

// Builds the name offered in the form. With 12 tables on the board at 09:05:07 the label is
// followed by "-0012-090507"; with no tables, on 7 March 2024, it is followed by "240307-090507".
std::string UIController::getNewTableName() const {
    std::string name = T("notification_table");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t tables = GScript ? GScript->pBoard.tables.size() : 0;
    if (tables > 0) {
        // The remainder keeps the count to four digits at most. Without it a five-digit count
        // would make the unsigned 4 - count.size() below wrap to a huge number of zeros.
        std::string count = std::to_string(tables % 10000);
        count.insert(0, 4 - count.size(), '0');
        name += "-" + count + "-" + twoDigits(local.tm_hour) + twoDigits(local.tm_min) +
                twoDigits(local.tm_sec);
    } else {
        // tm_year counts from 1900, so 2024 is 124 and the remainder gives 24; tm_mon counts from
        // 0, hence the + 1.
        name += twoDigits(local.tm_year % 100) + twoDigits(local.tm_mon + 1) +
                twoDigits(local.tm_mday) + "-" + twoDigits(local.tm_hour) +
                twoDigits(local.tm_min) + twoDigits(local.tm_sec);
    }
    return name;
}

// Fills the whole form and attaches its listeners. It may run again on the same objects, so each
// listener list is emptied before it is filled.
void UIController::populateMyTablePrefab() {
    // Once createNewTable has set NewTable, the form is left as it stands instead of getting a new
    // name and new colors.
    if (GScript && GScript->NewTable) return;
    if (!myTableObject("")) return;
    // The two results serve as indexes into color_names; when that list is empty they go unused
    // and the fixed names below take their place.
    const auto [first, second] = twoRandomColors(std::nullopt, std::nullopt);
    const std::string team1 = color_names.empty() ? T("Gold") : color_names[first];
    const std::string team2 = color_names.empty() ? T("Blue") : color_names[second];
    const engine::Color white = toColor(ui::WHITE);
    struct FieldText {
        const char* field;
        std::string label, placeholder, text;
        engine::Color colour;
    };
    // With no game at hand, the default of a fresh RewardSystem serves as the bet.
    const int32_t bet =
        game() ? game()->rewardSystem.defaultEntryBet : RewardSystem{}.defaultEntryBet;
    const FieldText fields[] = {
        {"GameName", T("notification_table"), T("signin_dastable"), getNewTableName(), white},
        {"Team1", T("notification_team") + " 1", T("signin_dasteam"), team1, teamColorOf(team1, 0)},
        {"Team2", T("notification_team") + " 2", T("signin_other_team"), team2,
         teamColorOf(team2, 1)},
        {"EntryBet", T("notification_bet"), T("entry_bet"), ui::formatMoney(bet), white},
    };
    for (const FieldText& f : fields) {
        engine::GameObject* o = myTableObject("Canvas/LeftPanel/" + std::string(f.field));
        // A field absent from the form is skipped, and the others are still filled.
        if (!o) continue;
        setText(o, std::string(f.field) + "Label", f.label);
        setText(o, "Placeholder", f.placeholder);
        if (auto* t = textAt(o, "Text")) t->color = f.colour;
        if (auto* input = o->getComponent<engine::InputField>()) input->setText(f.text);
    }

    // The rule sets: the named ones, then the player's own.
    if (auto* o = myTableObject("Canvas/LeftPanel/Rules Button")) {
        if (auto* drop = o->getComponent<engine::Dropdown>()) {
            // The old listener goes first, so that rebuilding the options and choosing one cannot
            // call changeMyTableRules while the key list is half filled.
            drop->onValueChanged.removeAllListeners();
            drop->clearOptions();
            // Entry i of this list is the key of option i in the drop-down. Both are rebuilt
            // together, and changeMyTableRules and createNewTable rely on the match to turn an
            // index into a key.
            myTableRuleKeys_.clear();
            if (game())
                for (const auto& [key, rule] : game()->Rules) {
                    // Held back here because it is appended after the loop, which keeps it last
                    // and present even when no custom set is stored.
                    if (key == "CUSTOM") continue;
                    myTableRuleKeys_.push_back(key);
                    drop->addOption(key + "\t(" + std::to_string(rule.maxPoints) + ")",
                                    "IMages/fl/" + key);
                }
            myTableRuleKeys_.push_back("CUSTOM");
            drop->addOption(T("rules_custom"), "IMages/fl/UN");
            // Stays 0, the first option, when the profile names no rules or names a set that is
            // not in the list.
            int index = 0;
            const std::string rules = das && das->rules ? *das->rules : "";
            for (std::size_t i = 0; i < myTableRuleKeys_.size(); ++i)
                if (myTableRuleKeys_[i] == rules) index = static_cast<int>(i);
            // The choice is made silently and the handler then called by hand, so the rule panel
            // is filled once here; the listener added afterwards serves the player's own choices.
            drop->setValueWithoutNotify(index);
            changeMyTableRules(drop);
            drop->onValueChanged.addListener([this, drop](int) { changeMyTableRules(drop); });
        }
        setText(o, "FixedLabel", T("rules"));
    }

    // Create: usable in the lobby only; a guest where guests may not play is
    // told so.
    if (auto* create = myTableObject("Canvas/RightPanel/Create"))
        if (auto* b = create->getComponent<engine::Button>()) {
            // Without this, every further filling of the form would add another listener, and one
            // press would run the creation several times.
            b->onClick.removeAllListeners();
            b->onClick.addListener([this] {
                if (DasController::Instance && DasController::Instance->Guest && !guestMayPlay())
                    toggleGuestWarning();
                else
                    createNewTable();
            });
            // Without a GScript the button stays usable, but createNewTable then stops before it
            // changes anything.
            b->interactable = !GScript || GScript->inLobby();
        }
    if (auto* t = textAt(myTableObject("Canvas/RightPanel/Create"), "TextCreate")) {
        t->text = T("table_create");
        t->color = white;
    }
    if (auto* t = textAt(myTableObject("Canvas/RightPanel"), "LabelPrivate")) {
        t->text = T("table_permissions1");
        t->color = white;
    }
    if (auto* t = textAt(myTableObject("Canvas/RightPanel"), "Balance")) {
        const int32_t balance = das ? das->coins_balance : 0;
        t->text = T("statistics_coins_balance") + " " + ui::formatMoney(balance);
        // Only a balance below zero is red; zero itself is gold.
        t->color = toColor(balance < 0 ? ui::RED_HALO : ui::GOLD_HALO);
    }
    if (auto* t = textAt(myTableObject(""), "MainTitle"))
        t->text = T("sbrdmenubar_signin_table_icon");
}

// Turns the chosen option into a rule key, copies that rule into the edited rule, and redraws the
// caption, the flag and the rule panel from it.
void UIController::changeMyTableRules(engine::Dropdown* rulesDropDown) {
    if (!rulesDropDown) return;
    const int index = rulesDropDown->value();
    // An index outside the key list, such as a negative one, is treated as the custom option.
    std::string key = index >= 0 && index < static_cast<int>(myTableRuleKeys_.size())
                          ? myTableRuleKeys_[index]
                          : std::string("CUSTOM");
    std::string caption;
    const Rule* known = game() ? game()->Rules.find(key) : nullptr;
    if (key == "CUSTOM") {
        // A set not accepted yet starts from a new rule.
        editedRule() = known ? *known : Rule{};
        caption = "Custom";
    } else {
        // The rule is copied, so what the panel works on is separate from the entry in the game's
        // Rules. A key that is not found gives a default rule.
        editedRule() = known ? *known : Rule{};
        caption = std::to_string(editedRule().maxPoints) + " pts";
    }
    if (auto* label = textAt(&rulesDropDown->gameObject(), "Label")) label->text = caption;
    if (auto* flag = rulesDropDown->gameObject().find("Flag"))
        if (auto* image = flag->getComponent<engine::Image>())
            image->setSprite("IMages/fl/" + std::string(key == "CUSTOM" ? "UN" : key));
    populateRulesPrefab(key, editedRule());
}

// Shows a rule in the panel. A named set is read-only: its controls are disabled and get no
// listeners. For CUSTOM each control reports to validateRule, which writes the change into
// editedRule() and not into the selectedRule passed here.
void UIController::populateRulesPrefab(const std::string& rule, const Rule& selectedRule) {
    const bool custom = rule == "CUSTOM";
    if (auto* t = textAt(myTableObject("Canvas/RightPanel"), "RulesTitle")) {
        t->text = custom ? T("CUSTOM") : T("menubar_rules_icon") + " " + T(rule);
        t->color = toColor(ui::GOLD_HALO);
    }
    engine::GameObject* editor = myTableObject("Canvas/RightPanel/Canvas");
    if (!editor) return;
    auto lit = [](bool on) { return toColor(on ? ui::WHITE : ui::GRAY); };

    // The target: a new custom set shows an empty field to fill.
    if (engine::GameObject* entry = editor->find("maxPoints")) {
        if (auto* label = textAt(entry, "Label")) {
            label->text = T("maxPoints");
            // Gray only for a custom set that is not stored yet; validateRule lights it once a
            // target is accepted.
            label->color = lit(!custom || (game() && game()->Rules.contains("CUSTOM")));
        }
        if (engine::GameObject* field = entry->find("maxPoints"))
            if (auto* input = field->getComponent<engine::InputField>()) {
                // Runs for named sets too, since the same field may still carry the listener from
                // an earlier custom choice.
                input->onEndEdit.removeAllListeners();
                const bool stored = custom && game() && game()->Rules.contains("CUSTOM");
                input->setTextWithoutNotify(
                    !custom || stored ? std::to_string(selectedRule.maxPoints) : "");
                input->interactable = custom;
                if (custom)
                    input->onEndEdit.addListener(
                        [this](const std::string&) { validateRule("maxPoints", editedRule()); });
            }
    }
    for (const char* field : kRuleSwitches) {
        engine::GameObject* entry = editor->find(field);
        if (!entry) continue;
        auto* toggle = entry->getComponent<engine::Toggle>();
        if (auto* label = textAt(entry, "Label")) {
            label->text = T(field);
            label->color = lit(labelLit(selectedRule, field));
        }
        if (!toggle) continue;
        // Removed before the switch is set and for named sets as well, so a listener left from the
        // custom option cannot store a named set's values as the player's own.
        toggle->onValueChanged.removeAllListeners();
        toggle->setIsOnWithoutNotify(switchShows(selectedRule, field));
        // firstTeamWins can be changed only while winOnTie is true. With winOnTie false it is
        // disabled even in the custom set, the same state validateRule brings about when the
        // winOnTie switch is turned on.
        toggle->interactable =
            custom && !(std::string_view(field) == "firstTeamWins" && !selectedRule.winOnTie);
        if (custom)
            toggle->onValueChanged.addListener(
                [this, name = std::string(field)](bool) { validateRule(name, editedRule()); });
    }
}

// Reads one control back into the rule, relights its label and stores the whole set. A missing
// control, an unknown field or a refused target returns early, before anything is stored.
void UIController::validateRule(const std::string& field, Rule& selectedRule) {
    engine::GameObject* editor = myTableObject("Canvas/RightPanel/Canvas");
    if (!editor) return;
    engine::GameObject* entry = editor->find(field);
    if (!entry) return;
    auto* toggle = entry->getComponent<engine::Toggle>();
    auto* label = textAt(entry, "Label");
    auto lit = [label](bool on) {
        if (label) label->color = toColor(on ? ui::WHITE : ui::GRAY);
    };
    const bool on = toggle && toggle->isOn();
    if (field == "accOwnPoints" || field == "force66OnFirstMatch") {
        (field == "accOwnPoints" ? selectedRule.accOwnPoints : selectedRule.force66OnFirstMatch) =
            on;
        lit(on);
    } else if (field == "winOnTie") {
        // The switch shows the opposite of the field, so on stores false. This comes before the
        // firstTeamWins switch is touched, because the nested call made by that switch reads
        // winOnTie for its label.
        selectedRule.winOnTie = !on;
        lit(on);
        if (engine::GameObject* first = editor->find("firstTeamWins")) {
            auto* firstSwitch = first->getComponent<engine::Toggle>();
            if (firstSwitch) {
                firstSwitch->interactable = !on;
                // Turning it off stores firstTeamWins false through its own listener.
                if (on) firstSwitch->setIsOn(false);
            }
            // Grays the label directly as well, so it does not depend on the switch existing or on
            // its listener running.
            if (on)
                if (auto* l = textAt(first, "Label")) l->color = toColor(ui::GRAY);
        }
    } else if (field == "firstTeamWins") {
        selectedRule.firstTeamWins = on;
        lit(on && selectedRule.winOnTie);
    } else if (field == "RoundRobinStart") {
        selectedRule.RoundRobinStart = !on;
        lit(on);
    } else if (field == "maxPoints") {
        engine::GameObject* f = entry->find("maxPoints");
        auto* input = f ? f->getComponent<engine::InputField>() : nullptr;
        if (!input) return;
        const std::string typed = input->text();
        // Text that is not 1 to 6 plain digits keeps -1, which is below the minimum and so is
        // refused. The length limit also keeps std::stoi within the range of int.
        int value = -1;
        if (!typed.empty() && typed.size() <= 6 &&
            typed.find_first_not_of("0123456789") == std::string::npos)
            value = std::stoi(typed);
        // Both limits are allowed: 50 and 500 pass, 49 and 501 are refused.
        if (value > kMaxTarget || value < kMinTarget) {
            const bool high = value > kMaxTarget;
            // Emptied without notifying, so the refusal does not set off another check. The rule
            // keeps its former target, and the return below skips the storing.
            input->setTextWithoutNotify("");
            showNotificationDialog(
                true, T("signin_error1"),
                replacePlaceholder(T(high ? "rules_maxPoints" : "rules_minPoints"), "VALUE",
                                   std::to_string(high ? kMaxTarget : kMinTarget)),
                T("picture_ok"));
            return;
        }
        selectedRule.maxPoints = value;
        lit(true);
    } else {
        return;
    }

    // The player's own set, kept in the profile.
    if (das) das->customRules = selectedRule;
    saveProfile();
    // This entry is what createNewTable looks for before it accepts the custom option, and what
    // changeMyTableRules starts from the next time it is chosen.
    if (game()) game()->Rules.set("CUSTOM", selectedRule);
    switchRankBarButton("Rules", false);
}

bool UIController::validate(const std::string& xtag, const std::string& data) {
    return ui::validFormField(xtag, data);
}

// Checks the form from top to bottom and stops at the first failure with a single dialog. The
// profile is written only after every check has passed, so a refused form leaves it unchanged.
void UIController::createNewTable() {
    auto refuse = [this](const std::string& title, const std::string& message) {
        showNotificationDialog(true, title, message, T("picture_ok"));
    };
    // A field that is not there reads as empty text and goes through the same checks as one left
    // blank.
    auto typed = [this](const char* field) {
        engine::InputField* input = myTableField(field);
        return input ? input->text() : std::string();
    };
    const std::string name = typed("GameName"), team1 = typed("Team1"), team2 = typed("Team2");
    if (!validate("GameName", name))
        return refuse(T("signin_error1"),
                      T("signin_dastable") + " : " + T("signin_dastable_title"));
    if (!validate("Team1", team1))
        return refuse(T("signin_error1"),
                      T("notification_team") + " 1: " + T("signin_dastable_team"));
    if (!validate("Team2", team2))
        return refuse(T("signin_error1"),
                      T("notification_team") + " 2: " + T("signin_dastable_team"));
    // The form shows the bet as formatted money, so the formatting is taken off before the digits
    // are checked and converted.
    const std::string digits = ui::unformat(typed("EntryBet"), "naked");
    if (!validate("EntryBet", digits))
        return refuse(T("signin_error1"), T("entry_bet") + " : " + T("signin_dastable_bet"));
    // std::stoi throws on an empty string, so no digits count as a bet of 0.
    const int32_t bet = digits.empty() ? 0 : std::stoi(digits);
    const RewardSystem rewards = game() ? game()->rewardSystem : RewardSystem{};
    const int32_t balance = das ? das->coins_balance : 0;
    if (bet < rewards.minEntryBet)
        return refuse(T("signin_error5"), replacePlaceholder(T("minEntryBet"), "VALUE",
                                                             ui::formatMoney(rewards.minEntryBet)));
    if (bet > rewards.maxEntryBet)
        return refuse(T("signin_error6"), replacePlaceholder(T("maxEntryBet"), "VALUE",
                                                             ui::formatMoney(rewards.maxEntryBet)));
    // A bet equal to the balance is allowed. Without a profile the balance counts as 0, so any bet
    // above zero is refused here.
    if (bet > balance)
        return refuse(T("signin_error7"),
                      T("statistics_coins_balance") + ": " + ui::formatMoney(balance));
    if (team1 == team2)
        return refuse(T("signin_error11"),
                      T("notification_team") + " 2: " + T("signin_dastable_team"));

    auto* drop = [this]() -> engine::Dropdown* {
        auto* o = myTableObject("Canvas/LeftPanel/Rules Button");
        return o ? o->getComponent<engine::Dropdown>() : nullptr;
    }();
    // Without a drop-down the first key is taken; the fixed key below applies only when the index
    // finds nothing in the list.
    const int index = drop ? drop->value() : 0;
    const std::string rules = index >= 0 && index < static_cast<int>(myTableRuleKeys_.size())
                                  ? myTableRuleKeys_[index]
                                  : std::string("FID");
    // The custom option before any target was accepted has no set to send.
    if (rules == "CUSTOM" && !(game() && game()->Rules.contains("CUSTOM")))
        return refuse(T("signin_error1"), replacePlaceholder(T("rules_minPoints"), "VALUE",
                                                             std::to_string(kMinTarget)));
    bool isPrivate = false;
    if (auto* o = myTableObject("Canvas/RightPanel/Private"))
        if (auto* s = o->getComponent<engine::Toggle>()) isPrivate = s->isOn();
    if (!das || !GScript) return;

    // The former team, table and rules are kept before the lines below overwrite them, so these
    // three must stay first.
    das->oldTeam = das->team;
    das->oldTable = das->table;
    das->oldRules = das->rules;
    // A table being created has no identifier to join by; joinFromLink sets this field to the
    // link's table instead.
    das->utidt = std::nullopt;
    das->team = team1;
    das->otherteam = team2;
    das->table = name;
    das->rules = rules;
    // The pointer can be used without a test because a missing custom set was refused above.
    if (rules == "CUSTOM") das->customRules = *game()->Rules.find("CUSTOM");
    das->privategame = isPrivate;
    das->entry_bet = bet;
    das->seat = 0;
    GScript->NewTable = true;
    inviteSeats_ = {};
    // Comes last, so the online mode starts with the profile, NewTable and the invited seats
    // already set for this table.
    GScript->toggleMode(TableMode::Online);
}

}  // namespace domino
