# One source per line: list(APPEND MARL_CORE_SOURCES intake/X.cpp) or list(APPEND MARL_UI_SOURCES intake/X.cpp).
list(APPEND MARL_CORE_SOURCES intake/RecordQueue.cpp)
list(APPEND MARL_CORE_SOURCES intake/DataScaler.cpp)
list(APPEND MARL_CORE_SOURCES intake/RecordIntake.cpp)
