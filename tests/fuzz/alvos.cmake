# The fuzz targets: name, source, definitions, libraries, seed corpus folder, the number of
# inputs of the test suite's short run (the slower parsers get fewer, for a run of a few seconds)
# and the seconds one input may take (10 unless given).
set(QUENDOR_FUZZ_ALVOS)

function(quendor_fuzz_alvo nome fonte)
  cmake_parse_arguments(ARG "" "CORPUS;EXECUCOES;LIMITE" "DEF;LIBS" ${ARGN})
  if(NOT ARG_EXECUCOES)
    set(ARG_EXECUCOES 20000)
  endif()
  if(NOT ARG_LIMITE)
    set(ARG_LIMITE 10)
  endif()
  set(QUENDOR_FUZZ_${nome}_EXECUCOES ${ARG_EXECUCOES} PARENT_SCOPE)
  set(QUENDOR_FUZZ_${nome}_LIMITE ${ARG_LIMITE} PARENT_SCOPE)
  set(QUENDOR_FUZZ_ALVOS ${QUENDOR_FUZZ_ALVOS} ${nome} PARENT_SCOPE)
  set(QUENDOR_FUZZ_${nome}_FONTE ${fonte} ${ARG_UNPARSED_ARGUMENTS} PARENT_SCOPE)
  set(QUENDOR_FUZZ_${nome}_DEF ${ARG_DEF} PARENT_SCOPE)
  set(QUENDOR_FUZZ_${nome}_LIBS ${ARG_LIBS} PARENT_SCOPE)
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${nome})
  endif()
  set(QUENDOR_FUZZ_${nome}_CORPUS ${ARG_CORPUS} PARENT_SCOPE)
endfunction()

set(protocolos bematech daruma epson fiscnet ncr sweda swedastx urano escecf yanco schalter mecaf dataregis icash quattro)
set(i 0)
foreach(p IN LISTS protocolos)
  quendor_fuzz_alvo(ecf_${p} ecf_respostas.cpp DEF PROTOCOLO=${i} LIBS brio_ecf_drivers)
  math(EXPR i "${i} + 1")
endforeach()

set(mensagens ret_cons_stat_serv ret_env_nfe ret_cons_reci_nfe ret_cons_sit_nfe ret_env_evento ret_inut_nfe
    ret_canc_nfe ret_cons_cad ret_cons_nfe_dest ret_download_nfe ret_dist_dfe_int ret_adm_csc_nfce)
set(i 0)
foreach(m IN LISTS mensagens)
  quendor_fuzz_alvo(nfe_${m} mensagens_nfe.cpp DEF MENSAGEM=${i} LIBS brio_nfe CORPUS nfe_mensagens EXECUCOES 2000)
  math(EXPR i "${i} + 1")
endforeach()

quendor_fuzz_alvo(leitor_nfe leitor_nfe.cpp LIBS brio_nfe EXECUCOES 2000)
quendor_fuzz_alvo(ini ini.cpp LIBS platform_ini EXECUCOES 5000)
quendor_fuzz_alvo(conversoes conversoes.cpp LIBS platform_rtl)
quendor_fuzz_alvo(validadores validadores.cpp LIBS platform_validador)
quendor_fuzz_alvo(tags tags.cpp LIBS brio_ecf EXECUCOES 5000)
quendor_fuzz_alvo(tef tef.cpp LIBS quendor_paf EXECUCOES 100)
quendor_fuzz_alvo(ibpt ibpt.cpp LIBS quendor_paf EXECUCOES 2000)
quendor_fuzz_alvo(pista pista.cpp ../../sim/bombas/COMPANYTEC.cpp LIBS quendor_fuel EXECUCOES 1000)
quendor_fuzz_alvo(soap_blocox soap_blocox.cpp LIBS quendor_paf EXECUCOES 2000)
quendor_fuzz_alvo(vidalink vidalink.cpp LIBS quendor_core EXECUCOES 100)
quendor_fuzz_alvo(efd_reducao efd_reducao.cpp LIBS quendor_core quendor_paf brio_ecf quendor_sim
                  DEF QUENDOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" EXECUCOES 200)
quendor_fuzz_alvo(dav dav.cpp LIBS quendor_core quendor_paf brio_ecf quendor_sim
                  DEF QUENDOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" EXECUCOES 100)
quendor_fuzz_alvo(balanca balanca.cpp LIBS quendor_paf)
quendor_fuzz_alvo(cniee cniee.cpp LIBS quendor_paf EXECUCOES 2000)
quendor_fuzz_alvo(certificados certificados.cpp LIBS platform_certstore EXECUCOES 500)
quendor_fuzz_alvo(ibpt_api ibpt_api.cpp LIBS quendor_paf EXECUCOES 300)
quendor_fuzz_alvo(cep cep.cpp ../../pos/uCEPWS.cpp LIBS quendor_paf platform_net EXECUCOES 300)
# The real drivers on a pseudo-terminal (the model's number in TBrioECFModelo); a few inputs each,
# as every one that runs out of replies waits for the driver's timeout, and the ESC/ECF protocol
# asks a silent printer for its status several times before it gives up (up to tens of seconds).
foreach(driver escecf:ecfEscECF bematech:ecfBematech daruma:ecfDaruma epson:ecfEpson)
  string(REPLACE ":" ";" partes ${driver})
  list(GET partes 0 nome)
  list(GET partes 1 modelo)
  quendor_fuzz_alvo(driver_${nome} ecf_driver.cpp DEF MODELO=ecf::${modelo} LIBS brio_ecf_drivers quendor_sim
                    CORPUS driver_${nome} EXECUCOES 2 LIMITE 60)
endforeach()
# The real drivers calling the stand-ins of their makers' libraries, every output of which
# (codes, buffers, files) comes from the input; the count of inputs of the short run of each:
# those handing the port over to the library and taking it back from a simulated printer run
# a few a second.
foreach(driver epson:80 escecf:150 bematech:6 daruma:20 sweda:50 swedastx:6 fiscnet:30)
  string(REPLACE ":" ";" partes ${driver})
  list(GET partes 0 nome)
  list(GET partes 1 execucoes)
  string(TOUPPER ${nome} macro)
  quendor_fuzz_alvo(biblioteca_${nome} bibliotecas.cpp DEF DRIVER=${macro} PASTA_DLL="${QUENDOR_SIM_DLL_DIR}/"
                    LIBS brio_ecf_drivers quendor_sim CORPUS biblioteca_${nome} EXECUCOES ${execucoes} LIMITE 30)
endforeach()
