# One source per line: list(APPEND MARL_CORE_SOURCES contacts/X.cpp) or list(APPEND MARL_UI_SOURCES contacts/X.cpp).
list(APPEND MARL_CORE_SOURCES contacts/ContactGeometry.cpp)
list(APPEND MARL_CORE_SOURCES contacts/NavigationTrack.cpp)
list(APPEND MARL_CORE_SOURCES contacts/ContactBook.cpp)
list(APPEND MARL_CORE_SOURCES contacts/ContactExport.cpp)
list(APPEND MARL_UI_SOURCES contacts/ContactsWindow.cpp)
