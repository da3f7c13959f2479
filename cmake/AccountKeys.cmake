# The credential keys and IV of account files. Files written under these values can only be read
# with the same values, so the defaults must never change; override them per build if needed.
set(AccountKeyId "Hq4Tz7mWkd2XbN9vRs$Lp3#Ej6GyUo1FcA8wVi5Qh$Ze0Mx#Bn7Tg2" CACHE STRING
    "Cipher key of the account files' \"id\" value")
set(AccountKeyPass "Kw5Dm2Pr8Vt#Lz1Qx7Ns4Hb$Yj9Ge3Cu6Fa0Wi#Om5Rk8Te$Bp2Xvh" CACHE STRING
    "Cipher key of the account files' \"pass\" value")
set(AccountIV "0x3161726F6D6C6556" CACHE STRING
    "CBC initialisation vector of both values, a 64-bit integer (byte 0 = least significant)")
if(AccountKeyId STREQUAL "" OR AccountKeyPass STREQUAL "")
  message(FATAL_ERROR "AccountKeyId and AccountKeyPass must not be empty")
endif()
if(NOT AccountIV MATCHES "^0[xX][0-9A-Fa-f]+$|^[0-9]+$")
  message(FATAL_ERROR "AccountIV must be a decimal or 0x-hexadecimal integer")
endif()
