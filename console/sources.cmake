# One source per line: list(APPEND MARL_CORE_SOURCES console/X.cpp) or list(APPEND MARL_UI_SOURCES console/X.cpp).
list(APPEND MARL_CORE_SOURCES console/ConsoleState.cpp)
list(APPEND MARL_CORE_SOURCES console/AlarmAlert.cpp)
list(APPEND MARL_UI_SOURCES console/ConsoleDlg.cpp)
list(APPEND MARL_UI_SOURCES console/ConsolePanels.cpp)
list(APPEND MARL_UI_SOURCES console/AboutDlg.cpp)
