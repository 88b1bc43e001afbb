# quillmer_core_library(NAME SOURCES ... LINKS ...)
#   A library that may use Qt Core and SQLite only. Widget headers are not on
#   its include path, so a core file that includes one fails to build.
function(quillmer_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LINKS})
endfunction()

# quillmer_ui_library(NAME SOURCES ... LINKS ...)
#   A library of dialogs and controls on top of the core libraries.
function(quillmer_ui_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Widgets Qt6::PrintSupport ${ARG_LINKS})
endfunction()

# quillmer_test(NAME [GUI] SOURCES ... LINKS ... [LABELS ...] [RESOURCE_LOCK ...])
#   One test program; every test case becomes its own CTest test, run offscreen
#   (with QUILLMER_TESTS_WHOLE_PROGRAMS, the program is one CTest test that
#   runs all its cases in one process).
#   LABELS mark its tests for ctest -L (the server tests: "network"). A GUI
#   program without labels of its own is labelled "gui", for the run on X
#   servers (scripts/test.sh --x11) of the stand-alone build, which has no
#   server tests. (One label each: gtest_discover_tests passes its
#   properties on as a flat list.)
#   RESOURCE_LOCK names what its tests may not share with others running at
#   the same time (the server database "qrdb" of the network edition).
#   GUI tests get a main that makes a QApplication; the others a plain one.
function(quillmer_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS;LABELS;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_GUI)
        # Widget tests click and type through QTest, as a user does.
        set(test_main kv_testmain_gui Qt6::Test)
    else()
        set(test_main kv_testmain_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} kv_testsupport ${test_main} GTest::gtest)
    # The test's own code unoptimised by default (the libraries it tests keep
    # the build's optimisation): its test macros compile in a third of the
    # time they take at -O2, and what a test waits for is the libraries' work.
    target_compile_options(${name} PRIVATE ${QUILLMER_TEST_CODE_OPTIMISATION})
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_GUI AND NOT ARG_LABELS)
        set(ARG_LABELS gui)
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    if(QUILLMER_TESTS_WHOLE_PROGRAMS)
        add_test(NAME ${name} COMMAND ${name})
        # Without costs of an earlier run, ctest starts the larger programs
        # (by the size of their sources) first: a long one started last would
        # run alone at the end.
        set(cost 0)
        foreach(source IN LISTS ARG_SOURCES)
            get_filename_component(path ${source} ABSOLUTE)
            file(SIZE ${path} size)
            math(EXPR cost "${cost} + ${size} / 1000")
        endforeach()
        set_tests_properties(${name} PROPERTIES ${properties} COST ${cost})
    else()
        gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    endif()
    # Where the sources are (golden files, scripts). The build's own folders
    # come from the support library (KvBuildFolders.h), so that a test compiles
    # alike in every build folder and the compiler cache serves them all.
    target_compile_definitions(${name} PRIVATE QUILLMER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Qt's test library names the build folder of each test program in a
    # definition of its own unless told another folder: the test's sources
    # are named instead, the same in every build folder.
    set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# quillmer_subsystem(PREFIX CORE_LINKS ... UI_LINKS ...)
#   The two libraries of a subsystem folder, by convention:
#     <folder>/*.cpp     -> <prefix>_core: records, lists, rules (Qt Core + SQLite)
#     <folder>/ui/*.cpp  -> <prefix>_ui:   dialogs and windows on top of the core
#   New files are picked up when CMake runs again (the build does that itself).
function(quillmer_subsystem prefix)
    cmake_parse_arguments(ARG "" "" "CORE_LINKS;UI_LINKS" ${ARGN})
    file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER core_sources EXCLUDE REGEX "/main\\.cpp$")
    if(core_sources)
        quillmer_core_library(${prefix}_core SOURCES ${core_sources} LINKS ${ARG_CORE_LINKS})
    else()
        add_library(${prefix}_core INTERFACE)
        target_include_directories(${prefix}_core INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${prefix}_core INTERFACE ${ARG_CORE_LINKS})
    endif()
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    if(ui_sources)
        add_library(${prefix}_ui STATIC ${ui_sources})
        target_include_directories(${prefix}_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ui)
        target_link_libraries(${prefix}_ui PUBLIC Qt6::Core Qt6::Widgets Qt6::PrintSupport ${prefix}_core ${ARG_UI_LINKS})
    else()
        add_library(${prefix}_ui INTERFACE)
        target_link_libraries(${prefix}_ui INTERFACE ${prefix}_core ${ARG_UI_LINKS})
    endif()
endfunction()

# quillmer_test_folder(PREFIX LINKS ... GUI_LINKS ...)
#   tests/<x>/test_*.cpp    -> one core test program <prefix>
#   tests/<x>/ui/test_*.cpp -> one offscreen widget test program <prefix>_ui
function(quillmer_test_folder prefix)
    cmake_parse_arguments(ARG "" "" "LINKS;GUI_LINKS" ${ARGN})
    file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(core_tests)
        quillmer_test(${prefix} SOURCES ${core_tests} LINKS ${ARG_LINKS})
    endif()
    file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    if(ui_tests)
        quillmer_test(${prefix}_ui GUI SOURCES ${ui_tests} LINKS ${ARG_LINKS} ${ARG_GUI_LINKS})
    endif()
endfunction()

# quillmer_warnings_as_errors(FOLDER ...)
#   Every target compiled in these folders, and in the folders below them,
#   fails on any warning of its own code (the headers of Qt, SQLite and the
#   system are read as system headers and stay quiet).
function(quillmer_warnings_as_errors)
    foreach(folder IN LISTS ARGN)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
                target_compile_options(${target} PRIVATE -Werror)
            endif()
        endforeach()
        get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        if(below)
            quillmer_warnings_as_errors(${below})
        endif()
    endforeach()
endfunction()
