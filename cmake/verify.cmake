# The verifier's outside libraries: SHA-256 of a tape from OpenSSL's libcrypto, the verdict as
# JSON through nlohmann-json (Debian's libssl-dev and nlohmann-json3-dev).
if(TARGET moldrake_verify)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(moldrake_verify PUBLIC OpenSSL::Crypto nlohmann_json::nlohmann_json)
endif()
