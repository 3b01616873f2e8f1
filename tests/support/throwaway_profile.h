#pragma once
// A profile of a test's own: a fresh data folder, secrets kept in memory,
// log lines dropped, the holder made and the English dictionary loaded.
// Everything is put back when it goes.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"

namespace domino::testing {

struct ThrowawayProfile {
    std::filesystem::path dir;
    std::unique_ptr<DasController> holder;

    explicit ThrowawayProfile(const std::string& prefix) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        setDataDirOverride(dir);
        corvalixConfigData::setCredentialStore(
            std::shared_ptr<CredentialStore>(makeMemoryCredentialStore()));
        corvalixConfigData::setLogSink([](const std::string&) {});
        DasController::Instance = nullptr;
        holder = std::make_unique<DasController>();
        holder->Awake();
        holder->das.language = "en";
        LangController::Instance().LoadCurrentDictionary("en");
    }
    ~ThrowawayProfile() {
        DasController::Instance = nullptr;
        holder.reset();
        corvalixConfigData::setLogSink({});
        corvalixConfigData::setCredentialStore(nullptr);
        setDataDirOverride({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ThrowawayProfile(const ThrowawayProfile&) = delete;
    ThrowawayProfile& operator=(const ThrowawayProfile&) = delete;
};

}  // namespace domino::testing
