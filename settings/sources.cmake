# One source per line: list(APPEND MARL_CORE_SOURCES settings/X.cpp) or list(APPEND MARL_UI_SOURCES settings/X.cpp).
list(APPEND MARL_CORE_SOURCES settings/DryEndConfig.cpp)
