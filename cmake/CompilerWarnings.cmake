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
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # GCC 12 reports the members of a std::variant in a std::optional (ActivationSource,
            # FanMode) as maybe uninitialized, falsely and only under some inlining (-O1, a unity
            # batch); the report stays, as a warning.
            list(APPEND cxx_warnings -Wno-error=maybe-uninitialized)
        endif()
    endif()
    target_compile_options(${target} INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:${cxx_warnings}>
        $<$<COMPILE_LANGUAGE:C>:${c_warnings}>)
endfunction()
