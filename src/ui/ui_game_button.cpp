// The game button with its arrows, the tabs panel, the table set-up for a
// mode and the banner.
#include "profile/client_config.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

void setOpen(engine::GameObject* o, bool open) {
    if (!o) return;
    if (auto* animator = o->getComponent<engine::Animator>()) animator->setBool("open", open);
}

void playSound(engine::GameObject* o) {
    if (!o) return;
    if (auto* sound = o->getComponent<engine::AudioSource>()) sound->play();
}

}  // namespace

// --- game button ------------------------------------------------------------

engine::Routine UIController::ShowGameButton(std::string text) {
    const bool fromLobby = !GScript || GScript->inLobby();
    co_await engine::wait(wait1());
    if (!GameButton) co_return;
    // A table left for the lobby meanwhile has no game to offer.
    if (!fromLobby && GScript->inLobby()) co_return;
    if (GScript && GScript->buttonSound) GScript->buttonSound->play();
    if (gameButtonHalo) gameButtonHalo->color = toColor(ui::GOLD_HALO);
    if (auto* label = firstText(GameButton)) label->text = T(text);
    GameButton->setActive(true);
}

void UIController::HideGameButton() {
    if (!GameButton) return;
    if (auto* image = GameButton->getComponent<engine::Image>())
        image->setSprite("ColorfulButtons/Play");
    if (auto* label = firstText(GameButton)) label->text = "";
    GameButton->setActive(false);
}

void UIController::GameButtonBehaviour() {
    if (GScript) {
        engine::Text* label = GameButton ? firstText(GameButton) : nullptr;
        std::string shown = label ? label->text : "";
        bool starts = shown == T("start") || shown == T("gameBtnImage_restart");
        if (!GScript->watchingBehaviour && starts) {
            GScript->waiting = true;
            GScript->startRoutine(GScript->startNewRound(GScript->EndOfGame));
        } else {
            GScript->rotatePlacedTiles();
        }
    }
    HideGameButton();
}

void UIController::ShowArrows() {
    // In a vertical game the line runs along the screen's height, its left
    // end toward the player, and the arrows are turned a quarter. The window
    // draws interface pictures upright, so each arrow also takes the picture
    // of its direction; each names the number of pips of the end it takes.
    const RoundControl* g = round();
    const bool vertical = g && g->VerticalGame;
    struct End {
        engine::GameObject* arrow;
        const char* across;
        const char* along;
        engine::Vec2 number, numberAlong;
        int value;
    };
    const End ends[] = {
        {LeftArrow,
         "ColorfulButtons/ArrowLeft",
         "ColorfulButtons/ArrowDown",
         {12, 0},
         {0, 12},
         g ? g->LValue : -1},
        {RightArrow,
         "ColorfulButtons/ArrowRight",
         "ColorfulButtons/ArrowUp",
         {-12, 0},
         {0, -12},
         g ? g->RValue : -1},
    };
    for (const End& end : ends) {
        if (!end.arrow) continue;
        end.arrow->transform().setLocalEulerAngles({0, 0, vertical ? 90.0f : 0.0f});
        if (auto* image = end.arrow->getComponent<engine::Image>())
            image->setSprite(vertical ? end.along : end.across);
        if (engine::GameObject* number = end.arrow->find("End")) {
            if (auto* rt = number->getComponent<engine::RectTransform>())
                rt->anchoredPosition = vertical ? end.numberAlong : end.number;
            if (auto* text = number->getComponent<engine::Text>())
                text->text = end.value >= 0 ? std::to_string(end.value) : std::string();
        }
        end.arrow->setActive(true);
    }
    playSound(LeftArrow);
}

void UIController::HideArrows() {
    if (LeftArrow) LeftArrow->setActive(false);
    if (RightArrow) RightArrow->setActive(false);
}

// --- tabs panel -------------------------------------------------------------

void UIController::toggleTabsPanel(const std::string& tabName) {
    IsTabsPanelActive = !IsTabsPanelActive;
    setOpen(TabsPanel, IsTabsPanelActive);
    // The score asked for comes in front of a game-over panel still shown.
    if (IsTabsPanelActive && GScript) GScript->putAwayGameOverPanel();
    // Selecting the tab is what a press on its "PanelTab" does.
    if (auto* panel = TabsPanel ? TabsPanel->find(tabName + "Panel") : nullptr) {
        if (auto* tabs = panel->getComponent<TabsPanelController>())
            tabs->DoSelect();
        else if (auto* tab = panel->find("PanelTab"))
            if (auto* button = tab->getComponent<engine::Button>()) button->onClick.invoke();
    }

    // The my-table form can be used only in the lobby.
    bool lobby = !GScript || GScript->inLobby();
    if (auto* form = engine().find("/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable/Canvas")) {
        for (const char* field :
             {"LeftPanel/GameName", "LeftPanel/Team1", "LeftPanel/Team2", "LeftPanel/EntryBet",
              "LeftPanel/Rules Button", "RightPanel/Create", "RightPanel/Private"})
            if (auto* o = form->find(field))
                for (auto* control : o->getComponents<engine::Selectable>())
                    control->interactable = lobby;
        if (auto* text = textAt(form, "RightPanel/Create/TextCreate"))
            text->color = toColor(lobby ? ui::WHITE : ui::GRAY);
    }
}

void UIController::toggleTabsPanelSelected() {
    std::string tab = selectedTab;
    constexpr std::string_view suffix = "Panel";
    if (tab.size() >= suffix.size() &&
        tab.compare(tab.size() - suffix.size(), suffix.size(), suffix) == 0)
        tab.erase(tab.size() - suffix.size());
    toggleTabsPanel(tab);
}

void UIController::toggleTabsPanelProfile() {
    if (IsTableScrollActive) toggleTableScroll();
    if (!IsTabsPanelActive) populateProfilePrefab();
    toggleTabsPanel("Profile");
}

void UIController::closeTabsPanel() {
    IsTabsPanelActive = true;
    toggleTabsPanel("Profile");
}

void UIController::toggleMyTable() {
    if (IsTableScrollActive) toggleTableScroll();
    toggleTabsPanel("MyTable");
}

void UIController::closeMyTable() {
    IsTabsPanelActive = true;
    toggleTabsPanel("MyTable");
}

// --- table for a mode, banner -------------------------------------------------

void UIController::switchTable(const std::string& mode) {
    bool shown = mode != "lobby";
    // A table in front puts the lobby's list away.
    if (shown) closeTableScroll();
    setOpen(ActualTable, shown);
    setOpen(engine().find("/Canvas/Banner"), shown);
    clearBottomBarData();
    if (shown) {
        if (mode == "online")
            setMatColor("Green", false);
        else if (mode == "solo")
            setMatColor(das && das->matcolor ? *das->matcolor : "", false);
        else if (mode == "watch")
            setMatColor("Blue", false);
    }
    if (!shown && GScript) GScript->lobbyCamera();
}

void UIController::writeBannerText(const Phrase& message) {
    if (auto* banner = engine().findWithTag("Winner Text")) show(firstText(banner), message);
}

}  // namespace domino
