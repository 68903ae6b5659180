#pragma once
// The registers of a simulated ESC/ECF printer that a till opens on: its identification (model,
// firmware, decimals), the serial number, one rate, one payment form, the date-time and the grand
// total.
#include <string>
#include <vector>

#include "sim/EscECFSim.h"

namespace testsupport {

inline void RegistradoresDoCaixa(sim::TEscECFSim& impressora, const std::string& serie,
                                 const std::string& dataHora = "17122026103000") {
    std::vector<std::string> id(20, "X");
    id[0] = "GENERICA", id[1] = "MODELO X", id[4] = "007", id[11] = "2", id[12] = "3";
    id[13] = "01.00.00", id[19] = "01.00";
    std::string texto;
    for (const std::string& f : id) texto += f + "|";
    impressora.SetRegistrador("15|0", texto);
    impressora.SetRegistrador("15|4", serie + "|");
    impressora.SetRegistrador("5|0", "01|T|1800|0|");
    impressora.SetRegistrador("14|0", "01|DINHEIRO|0|");
    impressora.SetRegistrador("13|0", "");
    impressora.SetRegistrador("9|0", dataHora + "|");
    impressora.SetRegistrador("4|1", "2|0|");
}

}  // namespace testsupport
