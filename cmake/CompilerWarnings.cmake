# Warning sets for C++ and C; several GCC flags are C++ only, so C keeps its own list.
function(tavelin_set_warnings target)
    set(cxx_warnings
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
        -Woverloaded-virtual -Wpedantic -Wconversion -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND cxx_warnings -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
    endif()
    set(c_warnings
        -Wall -Wextra -Wshadow -Wcast-align -Wunused -Wpedantic -Wconversion -Wformat=2 -Wimplicit-fallthrough -Wstrict-prototypes)
    if(TAVELIN_WARNINGS_AS_ERRORS)
        list(APPEND cxx_warnings -Werror)
        list(APPEND c_warnings -Werror)
    endif()
    target_compile_options(${target} INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:${cxx_warnings}>
        $<$<COMPILE_LANGUAGE:C>:${c_warnings}>)
endfunction()
