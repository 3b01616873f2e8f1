    // ---- mode switch, leaving a table, the score tabs' routines ----
    // (definitions: game_controller_mode.cpp, presentation/score_panels_driver.cpp)
  public:
    // Switches the table scene to "lobby", "solo", "online" or "watch".
    void toggleMode(const std::string& mode);
    // Asks before leaving a running game, then leaves to `mode`.
    engine::Routine toggleConnectDialog(std::string mode);
    void CancelGame();
    engine::Routine doCancelGame();
    void GoOffLine();

    // The score tabs: empty the rounds or the games list, rebuild them from
    // the round record's per-round lists or from the finished games.
    engine::Routine ResetScore();
    engine::Routine ResetGlobalScore();
    engine::Routine PopulateScore();
    engine::Routine PopulateGlobalScore();
