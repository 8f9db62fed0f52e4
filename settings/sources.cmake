# One source per line: list(APPEND MARL_CORE_SOURCES settings/X.cpp) or list(APPEND MARL_UI_SOURCES settings/X.cpp).
list(APPEND MARL_CORE_SOURCES settings/DryEndConfig.cpp)
list(APPEND MARL_CORE_SOURCES settings/SettingsSection.cpp)
list(APPEND MARL_CORE_SOURCES settings/RecordSections.cpp)
list(APPEND MARL_CORE_SOURCES settings/DeferredSave.cpp)
list(APPEND MARL_CORE_SOURCES settings/SettingsFile.cpp)
list(APPEND MARL_CORE_SOURCES settings/FileSections.cpp)
list(APPEND MARL_CORE_SOURCES settings/Settings.cpp)
