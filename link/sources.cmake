# One source per line: list(APPEND MARL_CORE_SOURCES link/X.cpp) or list(APPEND MARL_UI_SOURCES link/X.cpp).
list(APPEND MARL_CORE_SOURCES link/ControllerSession.cpp)
