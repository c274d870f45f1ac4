# cmake -DEXECUTABLE=path -DIDENTIFIER=id [-DTEAM_IDENTIFIER=team -DSIGNING_KEY=key.pem]
#       -P WriteCodeIdentity.cmake
# Writes EXECUTABLE.identity. The signed message and the JSON fields must match CodeIdentity.h.
cmake_minimum_required(VERSION 3.25)

foreach(name IN ITEMS IDENTIFIER TEAM_IDENTIFIER)
    if(DEFINED ${name} AND NOT "${${name}}" STREQUAL "" AND NOT "${${name}}" MATCHES "^[A-Za-z0-9._-]+$")
        message(FATAL_ERROR "${name} may hold only letters, digits, '.', '-' and '_': ${${name}}")
    endif()
endforeach()
if(NOT EXISTS "${EXECUTABLE}" OR "${IDENTIFIER}" STREQUAL "")
    message(FATAL_ERROR "usage: -DEXECUTABLE=<file> -DIDENTIFIER=<identifier> -P WriteCodeIdentity.cmake")
endif()

file(SHA256 "${EXECUTABLE}" cdhash)
string(TOLOWER "${cdhash}" cdhash)
set(json "{\n  \"cdhash\": \"${cdhash}\",\n  \"identifier\": \"${IDENTIFIER}\"")

if(NOT "${TEAM_IDENTIFIER}" STREQUAL "" AND NOT "${SIGNING_KEY}" STREQUAL "")
    find_program(OPENSSL openssl REQUIRED)
    set(work "${EXECUTABLE}.identity-work")
    file(MAKE_DIRECTORY "${work}")
    # No newline at the end: the message is exactly these bytes.
    file(WRITE "${work}/message" "tavelin-code-identity-1\n${IDENTIFIER}\n${cdhash}\n${TEAM_IDENTIFIER}")
    execute_process(
        COMMAND ${OPENSSL} pkeyutl -sign -rawin -inkey "${SIGNING_KEY}" -in "${work}/message" -out "${work}/signature"
        RESULT_VARIABLE signed)
    execute_process(
        COMMAND ${OPENSSL} pkey -in "${SIGNING_KEY}" -pubout -outform DER -out "${work}/public.der"
        RESULT_VARIABLE exported)
    if(NOT signed EQUAL 0 OR NOT exported EQUAL 0)
        file(REMOVE_RECURSE "${work}")
        message(FATAL_ERROR "signing the code identity of ${EXECUTABLE} failed")
    endif()
    file(READ "${work}/signature" signature HEX)
    file(READ "${work}/public.der" public HEX)
    file(REMOVE_RECURSE "${work}")
    # The DER form of an Ed25519 public key is a 12-byte header followed by the 32 key bytes.
    string(LENGTH "${public}" publicLength)
    string(LENGTH "${signature}" signatureLength)
    if(NOT publicLength EQUAL 88 OR NOT signatureLength EQUAL 128)
        message(FATAL_ERROR "${SIGNING_KEY} is not an Ed25519 private key")
    endif()
    string(SUBSTRING "${public}" 24 64 publicKey)
    string(APPEND json ",\n  \"teamIdentifier\": \"${TEAM_IDENTIFIER}\",\n  \"teamPublicKey\": \"${publicKey}\",\n  \"teamSignature\": \"${signature}\"")
endif()

string(APPEND json "\n}\n")
file(WRITE "${EXECUTABLE}.identity.tmp" "${json}")
file(RENAME "${EXECUTABLE}.identity.tmp" "${EXECUTABLE}.identity")
