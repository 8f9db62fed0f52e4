# One source per line: list(APPEND MARL_CORE_SOURCES app/X.cpp) or list(APPEND MARL_UI_SOURCES app/X.cpp).
list(APPEND MARL_UI_SOURCES app/ConsoleApp.cpp)
list(APPEND MARL_UI_SOURCES app/ConsoleProgram.cpp)
list(APPEND MARL_UI_SOURCES app/ProgramDisplays.cpp)
