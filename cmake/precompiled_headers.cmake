# Precompiled headers. Reading Qt's headers is over half of what compiling one of
# our sources costs, and it is the same headers for nearly every source: they are
# parsed once, and every library and program on Qt reuses that. Off for a cross
# build, which so also compiles each source with only the includes it names.
if(CMAKE_CROSSCOMPILING)
    set(brevanto_pch_default OFF)
else()
    set(brevanto_pch_default ON)
endif()
option(BREVANTO_PCH "Precompile the Qt and standard headers the sources share" ${brevanto_pch_default})

set(BREVANTO_PCH_HEADERS
    <algorithm> <array> <cstring> <functional> <memory> <optional> <ostream> <sstream> <string>
    <string_view> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QString>
    <QStringList> <QTimer>
    <QColor> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QKeyEvent> <QMouseEvent>
    <QPaintEvent> <QPainter> <QPixmap> <QScreen>
    <QApplication> <QLabel> <QLineEdit> <QMessageBox> <QPushButton> <QScrollBar> <QSpinBox>
    <QStyle> <QTableView> <QWidget>)

# GCC and clang use a precompiled header only where every macro defined when it
# was made is defined alike, so it is made by a target of its own that defines
# only what Qt Core does, which every target on Qt defines too (their further
# definitions, such as QT_WIDGETS_LIB, the headers do not look at). Programs
# without Qt Widgets see its declarations in the header but never link them.
if(BREVANTO_PCH)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/brevanto_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only for the precompiled header.\n")
    add_library(brevanto_pch OBJECT ${source})
    target_link_libraries(brevanto_pch PRIVATE Qt6::Core)
    target_include_directories(brevanto_pch SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    set_target_properties(brevanto_pch PROPERTIES POSITION_INDEPENDENT_CODE ON
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(brevanto_pch PRIVATE ${BREVANTO_PCH_HEADERS})
endif()

# The given targets, those of them that there are in this build, compile with it.
function(brevanto_use_precompiled_headers)
    if(NOT BREVANTO_PCH)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            target_precompile_headers(${target} REUSE_FROM brevanto_pch)
        endif()
    endforeach()
endfunction()
