#pragma once
// The SPED EFD ICMS/IPI file of a period, as the Menu Fiscal's "Vendas do
// Período" produces it: the generator's blocks in their order, then the
// writer. A failed or cancelled generation leaves no file under the final
// name and the writer empty.
#include <string>

#include "platform/rtl/SysUtils.h"

class TSPED_EFD;
namespace db {
class TClientDataSet;
class TDataSet;
}  // namespace db
namespace sped {
class TBrioSPEDFiscal;
}

struct TParametrosEFD {
    rtl::TDateTime Datai = 0, Dataf = 0;
    std::string CodEmp;
    int COD_VER = 0, PERFIL = 0, INDICADOR = 0, COD_FIN = 0;
    std::string CodRec;
    std::string Path, Arquivo;  // folder (with its separator) and file name
};

void GeraArquivoEFD(TSPED_EFD& Gerador, sped::TBrioSPEDFiscal& Componente, db::TClientDataSet& CdsInventario,
                    db::TClientDataSet& CdsUFST, db::TDataSet& CdsEmpresa, db::TDataSet& CdsContabil,
                    const TParametrosEFD& P);

// The Sintegra file of a period, as the same button produces it: registers
// 10 and 11 from the company row, then 50, 54 (with 75), 60 and 61 from the
// data base, written by the Sintegra writer under NomeArquivo. A failing
// step leaves the writer's lists empty.
class TDmQuendor;
class TBrioSintegra;
void GeraArquivoSintegra(TDmQuendor& Dm, TBrioSintegra& Componente, const std::string& NomeArquivo,
                         rtl::TDateTime Datai, rtl::TDateTime Dataf);

// The name of a period file: the technical report number, the start date as
// DDMMYYYY, the time as HHMMSS and ".TXT".
std::string NomeArquivoPeriodo(const std::string& Laudo, rtl::TDateTime Datai, rtl::TDateTime Agora);
