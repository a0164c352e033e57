// The types of the default settings file "FileSetting.txt" that ships
// beside both programs, generated at build time from the table in
// default_file_settings.cpp.
#pragma once

#include "settings_record.h"

#include <vector>

constexpr const wchar_t* kDefaultSettingsFileName = L"FileSetting.txt";

// The records in file order, each with its index.
std::vector<SettingsRecord> DefaultSettingsRecords();
// The whole file.
std::vector<BYTE> DefaultSettingsFileBytes();
