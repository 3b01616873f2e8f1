#include "server/store/migrations.h"

namespace dominod {

const std::vector<std::string>& migrations() {
    static const std::vector<std::string> steps = {
        // 1: players, their secrets, tables, games, the ledger, ad counts.
        R"sql(
CREATE TABLE players (
  ddupit TEXT PRIMARY KEY,
  auth_type TEXT NOT NULL,
  external_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  fullname TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT '',
  picture TEXT NOT NULL DEFAULT '',
  wallet INTEGER NOT NULL DEFAULT 0,
  experience INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 0,
  rank REAL NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT -1,
  prev_position INTEGER NOT NULL DEFAULT -1,
  played_sessions INTEGER NOT NULL DEFAULT 0,
  rounds_won INTEGER NOT NULL DEFAULT 0,
  rounds_lost INTEGER NOT NULL DEFAULT 0,
  rounds_tie INTEGER NOT NULL DEFAULT 0,
  games_won INTEGER NOT NULL DEFAULT 0,
  games_lost INTEGER NOT NULL DEFAULT 0,
  zapatos_won INTEGER NOT NULL DEFAULT 0,
  zapatos_lost INTEGER NOT NULL DEFAULT 0,
  games_abandoned INTEGER NOT NULL DEFAULT 0,
  average_play_time REAL NOT NULL DEFAULT 0,
  created INTEGER NOT NULL,
  last_seen INTEGER NOT NULL
);
CREATE INDEX players_position ON players (position);
CREATE TABLE device_credentials (
  hash TEXT PRIMARY KEY,
  ddupit TEXT NOT NULL REFERENCES players (ddupit) ON DELETE CASCADE,
  created INTEGER NOT NULL
);
CREATE TABLE tickets (
  hash TEXT PRIMARY KEY,
  ddupit TEXT NOT NULL REFERENCES players (ddupit) ON DELETE CASCADE,
  expires INTEGER NOT NULL
);
CREATE INDEX tickets_expires ON tickets (expires);
CREATE TABLE tables (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  rules TEXT NOT NULL,
  custom_rules TEXT NOT NULL DEFAULT '',
  team1 TEXT NOT NULL,
  team2 TEXT NOT NULL,
  maxpoints INTEGER NOT NULL,
  entry_bet INTEGER NOT NULL DEFAULT 0,
  is_public INTEGER NOT NULL DEFAULT 1,
  standing INTEGER NOT NULL DEFAULT 0,
  picture TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  closed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE games (
  id INTEGER PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES tables (id),
  rules TEXT NOT NULL,
  team1 TEXT NOT NULL,
  team2 TEXT NOT NULL,
  players TEXT NOT NULL,
  points1 INTEGER NOT NULL,
  points2 INTEGER NOT NULL,
  rounds INTEGER NOT NULL,
  winner_team TEXT NOT NULL,
  zapato INTEGER NOT NULL,
  started INTEGER NOT NULL,
  ended INTEGER NOT NULL,
  transcript TEXT NOT NULL
);
CREATE INDEX games_table ON games (table_id, id);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY,
  ddupit TEXT NOT NULL REFERENCES players (ddupit),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  reason TEXT NOT NULL,
  table_id TEXT REFERENCES tables (id),
  game_id INTEGER REFERENCES games (id),
  round INTEGER,
  balance_after INTEGER NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX ledger_player ON ledger (ddupit, id);
CREATE TRIGGER ledger_no_update BEFORE UPDATE ON ledger
BEGIN SELECT RAISE(ABORT, 'the ledger is append-only'); END;
CREATE TRIGGER ledger_no_delete BEFORE DELETE ON ledger
BEGIN SELECT RAISE(ABORT, 'the ledger is append-only'); END;
CREATE TABLE ad_counts (
  ddupit TEXT NOT NULL REFERENCES players (ddupit) ON DELETE CASCADE,
  type TEXT NOT NULL,
  network TEXT NOT NULL,
  day INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (ddupit, type, network, day)
);
)sql",
        // 2: a live table's state, rewritten after each accepted move so a
        // restarted server resumes the table.
        R"sql(
CREATE TABLE table_state (
  table_id TEXT PRIMARY KEY REFERENCES tables (id) ON DELETE CASCADE,
  state TEXT NOT NULL,
  updated INTEGER NOT NULL
);
)sql",
        // 3: a verified identity ("FB" or "GO" and the provider's id) has
        // one player. Rows from before identities were verified may repeat
        // one: the oldest keeps it, the others keep their coins but no
        // longer claim it.
        R"sql(
UPDATE players SET external_id = ''
WHERE auth_type IN ('FB', 'GO') AND external_id != '' AND rowid NOT IN (
  SELECT MIN(rowid) FROM players WHERE auth_type IN ('FB', 'GO') AND external_id != ''
  GROUP BY auth_type, external_id);
CREATE UNIQUE INDEX players_identity ON players (auth_type, external_id)
WHERE auth_type IN ('FB', 'GO') AND external_id != '';
)sql",
        // 4: the running game's transcript of each live table, a chunk per
        // event, gathered into the games row when the game ends.
        R"sql(
CREATE TABLE table_log (
  id INTEGER PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES tables (id) ON DELETE CASCADE,
  lines TEXT NOT NULL
);
CREATE INDEX table_log_table ON table_log (table_id, id);
)sql",
        // 5: the latest transcript lines of a live table travel in its state
        // row, which every event rewrites anyway, and move into table_log a
        // chunk at a time; the running log is table_log's rows, then the tail.
        R"sql(
ALTER TABLE table_state ADD COLUMN log_tail TEXT NOT NULL DEFAULT '';
)sql",
    };
    return steps;
}

}  // namespace dominod
