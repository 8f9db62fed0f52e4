# One source per line: list(APPEND MARL_CORE_SOURCES platform/X.cpp) or list(APPEND MARL_UI_SOURCES platform/X.cpp).
list(APPEND MARL_CORE_SOURCES platform/AppMessage.cpp)
list(APPEND MARL_CORE_SOURCES platform/Clock.cpp)
list(APPEND MARL_CORE_SOURCES platform/InstanceLock.cpp)
list(APPEND MARL_CORE_SOURCES platform/ProgramFolder.cpp)
list(APPEND MARL_UI_SOURCES platform/MessageBox.cpp)
list(APPEND MARL_UI_SOURCES platform/Sound.cpp)
list(APPEND MARL_UI_SOURCES platform/Dialogs.cpp)
list(APPEND MARL_UI_SOURCES platform/MoveResizeWatcher.cpp)
