# One source per line: list(APPEND MARL_CORE_SOURCES playback/X.cpp) or list(APPEND MARL_UI_SOURCES playback/X.cpp).
list(APPEND MARL_CORE_SOURCES playback/XtfReader.cpp)
list(APPEND MARL_CORE_SOURCES playback/QvFilePlayer.cpp)
list(APPEND MARL_CORE_SOURCES playback/PlaybackControl.cpp)
list(APPEND MARL_UI_SOURCES playback/PlaybackPage.cpp)
list(APPEND MARL_CORE_SOURCES playback/XtfPlayer.cpp)
