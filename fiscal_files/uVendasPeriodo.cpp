/*
 * Builds the EFD and the Sintegra files of a period and names a period's file. Each of the two
 * generators first deletes any file already under the target name, then has the blocks or
 * registers produced in a fixed order, and only then has the component write the file. If
 * producing the records fails, the component is told to drop them and the exception goes on to the
 * caller.
 */
#include "fiscal_files/uVendasPeriodo.h"

#include "core/uDmQuendor.h"
#include "fiscal_files/uRotinas_EFD.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/Files.h"
#include "sped/BrioSintegra.h"
#include "sped/BrioSpedFiscal.h"

void GeraArquivoEFD(TSPED_EFD& Gerador, sped::TBrioSPEDFiscal& Componente, db::TClientDataSet& CdsInventario,
                    db::TClientDataSet& CdsUFST, db::TDataSet& CdsEmpresa, db::TDataSet& CdsContabil,
                    const TParametrosEFD& P) {
    // Joined as they are, so P.Path must already end with its separator.
    const std::string final = P.Path + P.Arquivo;
    if (rtl::FileExists(final)) rtl::DeleteFile(final);
    // The generator only borrows the caller's component. Both ways out put the earlier pointer
    // back, or it would still point to this one after the caller is done with it.
    sped::TBrioSPEDFiscal* anterior = Gerador.Componente;
    Gerador.Componente = &Componente;
    Gerador.sCancelar = false;
    try {
        // Taken once, so that blocks 0, H and 1 get the same moment even if the generation takes
        // long.
        const rtl::TDateTime agora = rtl::Now();
        Gerador.sNotasEntrada = true;
        Gerador.DadosBloco_0(CdsInventario, CdsUFST, CdsEmpresa, CdsContabil, P.Datai, P.Dataf, P.CodEmp, false, true,
                             P.COD_VER, P.PERFIL, P.INDICADOR, P.COD_FIN, false, agora);
        Gerador.DadosBloco_C(CdsUFST, "10", "1000", P.CodEmp, P.Datai, P.Dataf, false, false, P.PERFIL);
        Gerador.DadosBloco_D();
        Gerador.DadosBloco_E(CdsUFST, P.Datai, P.Dataf, P.CodRec, P.CodEmp, true, P.INDICADOR);
        Gerador.DadosBloco_G(P.Datai, P.Dataf, P.CodEmp);
        Gerador.DadosBloco_H(CdsInventario, true, P.Dataf, agora);
        Gerador.DadosBloco_1(P.Datai, agora);
        Componente.SetLinhasBuffer(1000);
        Componente.SetDT_INI(P.Datai);
        Componente.SetDT_FIN(P.Dataf);
        Componente.SetPath(P.Path);
        Componente.SetArquivo(P.Arquivo);
        Componente.SaveFileTXT();
        Gerador.DadosBloco_9();
    } catch (...) {
        // The records filled so far and the file being built go; the final
        // name is only given to a finished file.
        Componente.CancelaGeracao();
        Gerador.Componente = anterior;
        throw;
    }
    Gerador.Componente = anterior;
}

void GeraArquivoSintegra(TDmQuendor& Dm, TBrioSintegra& Componente, const std::string& NomeArquivo,
                         rtl::TDateTime Datai, rtl::TDateTime Dataf) {
    // Deleted before the registers are produced, so after a failure no earlier file under this
    // name can be taken for the new one.
    if (rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
    Componente.FileName = NomeArquivo;
    Componente.VersaoValidador = vv524;
    try {
        // Register 10 first: the product registers 75 take their dates from it.
        Dm.GerarRegistro10(Datai, Dataf, "3", "3", "1");
        Dm.GerarRegistro11();
        Dm.GerarRegistro50(Datai, Dataf);
        Dm.GerarRegistro54(Datai, Dataf);
        Dm.GerarRegistro60M(Datai, Dataf, true, true, true);
        Dm.GerarRegistro61(Datai, Dataf);
    } catch (...) {
        // Records of a failed generation must not reach the next file.
        Componente.LimparRegistros();
        throw;
    }
    Componente.GeraArquivo();
}

// In the time mask "nn" is the minutes, as "mm" means the month: 14:05:09 gives "140509". Two
// names for the same Laudo and start day differ only if made in different seconds of the day.
std::string NomeArquivoPeriodo(const std::string& Laudo, rtl::TDateTime Datai, rtl::TDateTime Agora) {
    return Laudo + rtl::FormatDateTime("ddmmyyyy", Datai) + rtl::FormatDateTime("hhnnss", Agora) + ".TXT";
}
