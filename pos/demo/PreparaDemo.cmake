# Run after the program is built: the demo till beside it, each piece only when missing.
# A demo folder's data base (when missing), settings files (quendor-demo with the extra
# arguments) and TEF manager.
function(prepara_pasta pasta)
  if(NOT EXISTS "${pasta}/Dados/DADOS.GDB")
    file(MAKE_DIRECTORY "${pasta}/Dados")
    execute_process(COMMAND "${INITDB}" "${pasta}/Dados/DADOS.GDB" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "quendor-initdb falhou: ${rc}")
    endif()
  endif()
  execute_process(COMMAND "${DEMO}" "${pasta}" ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quendor-demo falhou: ${rc}")
  endif()
  # The simulated TEF manager where the till looks for its manager (Tef_Dial/ beside the
  # program), so that the till starts it by itself at the first card payment.
  if(TEFSIM)
    file(MAKE_DIRECTORY "${pasta}/Tef_Dial/Req" "${pasta}/Tef_Dial/Resp")
    if(NOT EXISTS "${pasta}/Tef_Dial/Tef_dial.exe")
      file(CREATE_LINK "${TEFSIM}" "${pasta}/Tef_Dial/Tef_dial.exe" SYMBOLIC)
    endif()
  endif()
endfunction()
prepara_pasta("${PASTA}")
# The NFC-e schemas of the configured layout (3.10) beside the program, from the shared folder,
# with the event schemas of the later package (cancellation), as a shop installs them. An older
# demo folder had Schemas as one link to the layout's package: it is replaced.
if(NOT SCHEMAS OR NOT EXISTS "${SCHEMAS}")
  message(WARNING "Schemas oficiais da NF-e não encontrados em '${SCHEMAS}': a pasta ${PASTA}/Schemas "
                  "fica vazia e o caixa de demonstração não emite NFC-e. Informe QUENDOR_SHARED_DIR (a pasta "
                  "que contém schemas/nfe/PL_008i2) ou copie o pacote para ${PASTA}/Schemas.")
endif()
if(SCHEMAS AND EXISTS "${SCHEMAS}")
  if(IS_SYMLINK "${PASTA}/Schemas")
    file(REMOVE "${PASTA}/Schemas")
  endif()
  file(MAKE_DIRECTORY "${PASTA}/Schemas")
  file(GLOB _xsd "${SCHEMAS}/*.xsd")
  if(SCHEMAS_EVENTOS AND EXISTS "${SCHEMAS_EVENTOS}")
    file(GLOB _eventos "${SCHEMAS_EVENTOS}/*Evento_v*.xsd" "${SCHEMAS_EVENTOS}/*EventoCancNFe_v*.xsd"
         "${SCHEMAS_EVENTOS}/tiposBasico_v1.03.xsd")
    list(APPEND _xsd ${_eventos})
  endif()
  foreach(_f IN LISTS _xsd)
    get_filename_component(_nome "${_f}" NAME)
    if(NOT EXISTS "${PASTA}/Schemas/${_nome}")
      file(CREATE_LINK "${_f}" "${PASTA}/Schemas/${_nome}" SYMBOLIC)
    endif()
  endforeach()
endif()
# The second demo setting: the same till on a simulated Bematech fiscal printer, in the folder
# ECF/ with its own data base, started by impressora-fiscal.sh beside the program.
if(ECFSIM)
  set(_ecf "${PASTA}/ECF")
  prepara_pasta("${_ecf}" --impressora-fiscal)
  # The maker's library (its stand-in) and the pump controller's beside the till, as the
  # program loads them from its folder; the schemas of the first folder.
  foreach(_lib "${BEMAFI32}" "${PASTA}/COMPANYTEC.DLL" "${PASTA}/ControlTech32.dll")
    get_filename_component(_nome "${_lib}" NAME)
    if(EXISTS "${_lib}" AND NOT EXISTS "${_ecf}/${_nome}")
      file(CREATE_LINK "${_lib}" "${_ecf}/${_nome}" SYMBOLIC)
    endif()
  endforeach()
  if(EXISTS "${PASTA}/Schemas" AND NOT EXISTS "${_ecf}/Schemas")
    file(CREATE_LINK "${PASTA}/Schemas" "${_ecf}/Schemas" SYMBOLIC)
  endif()
  set(ECFSIM "${ECFSIM}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/impressora-fiscal.sh.in" "${PASTA}/impressora-fiscal.sh" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
