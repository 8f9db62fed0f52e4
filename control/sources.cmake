# One source per line: list(APPEND MARL_CORE_SOURCES control/X.cpp) or list(APPEND MARL_UI_SOURCES control/X.cpp).
list(APPEND MARL_UI_SOURCES control/ConnectionPage.cpp)
list(APPEND MARL_UI_SOURCES control/MonitoringOptionsDlg.cpp)
list(APPEND MARL_UI_SOURCES control/DisplaySetupPage.cpp)
list(APPEND MARL_UI_SOURCES control/EdgeTechPage.cpp)
list(APPEND MARL_UI_SOURCES control/TransceiverPage.cpp)
list(APPEND MARL_UI_SOURCES control/FilterPage.cpp)
list(APPEND MARL_UI_SOURCES control/SonarSettingsHost.cpp)
list(APPEND MARL_UI_SOURCES control/SonarButtons.cpp)
