# The verifier's outside libraries: SHA-256 of a tape from OpenSSL's libcrypto (on Windows from
# the system's CNG, bcrypt.dll), the verdict as JSON through nlohmann-json (Debian's libssl-dev
# and nlohmann-json3-dev).
if(TARGET moldrake_verify)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(moldrake_verify PUBLIC nlohmann_json::nlohmann_json)
  if(WIN32)
    target_link_libraries(moldrake_verify PUBLIC bcrypt)
  else()
    find_package(OpenSSL REQUIRED COMPONENTS Crypto)
    target_link_libraries(moldrake_verify PUBLIC OpenSSL::Crypto)
  endif()
endif()
