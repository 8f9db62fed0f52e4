# One source per line: list(APPEND MARL_CORE_SOURCES displays/X.cpp) or list(APPEND MARL_UI_SOURCES displays/X.cpp).
list(APPEND MARL_UI_SOURCES displays/DisplayManager.cpp)
list(APPEND MARL_UI_SOURCES displays/DisplayWindow.cpp)
list(APPEND MARL_UI_SOURCES displays/WindowPlace.cpp)
list(APPEND MARL_UI_SOURCES displays/FirstPlacement.cpp)
