# One source per line: list(APPEND MARL_CORE_SOURCES mosaic/X.cpp) or list(APPEND MARL_UI_SOURCES mosaic/X.cpp).
list(APPEND MARL_CORE_SOURCES mosaic/SwathGeometry.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/TileStore.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/SideScanMosaic.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/DepthGrid.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicExport.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicFeed.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicSurvey.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicWorker.cpp)
# The ground-range table's square roots vectorise only without errno.
set_source_files_properties(mosaic/SideScanMosaic.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)
list(APPEND MARL_CORE_SOURCES mosaic/RecordingReader.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicTool.cpp)
list(APPEND MARL_CORE_SOURCES mosaic/MosaicPictures.cpp)
