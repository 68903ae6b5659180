#pragma once
// The EFD-Contribuições generator: fills the records of the PIS/COFINS
// writer of DmBrio (BrioSPEDPisCofins1) block by block from the till's data
// base. It writes no lines itself; block 9 has the writer finish the file.
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"

class QLabel;
class QProgressBar;
namespace db {
class TClientDataSet;
class TDataSet;
}  // namespace db
namespace sped::epc {
class TBrioSPEDPisCofins;
}

class TSPED_PC {
public:
    TSPED_PC();
    ~TSPED_PC();
    TSPED_PC(const TSPED_PC&) = delete;
    TSPED_PC& operator=(const TSPED_PC&) = delete;
    static TSPED_PC* CrieInstancia() { return new TSPED_PC(); }
    void DestruaInstancia() { delete this; }

    // The consolidation set of block C (CST, CFOP, VL_ITEM, VL_DESC, VL_BC,
    // ALIQ, VL), from the block-C filler to block 9.
    std::unique_ptr<db::TClientDataSet> CdsConsolidacao;
    bool sNotasEntrada = false;
    QLabel* sLbMensagem = nullptr;
    QLabel* sLBBlocos = nullptr;
    QProgressBar* sProgressBar1 = nullptr;
    QProgressBar* sProgressBar2 = nullptr;

    // The writer filled; DmBrio's BrioSPEDPisCofins1 unless set.
    sped::epc::TBrioSPEDPisCofins* Componente = nullptr;

    void DadosBlocoPC_0(db::TDataSet& CdsEmpresa, db::TDataSet& CdsContabil, rtl::TDateTime Datai,
                        rtl::TDateTime Dataf, int pCOD_VERPC, int pSitEspecial, int pIndicadorPC, int pCOD_FIN,
                        const std::string& pNumeroRecAnterior, const std::string& CodEmp, int pIncidencia,
                        int pAproCred, int pContrApur, int pEscrApur);
    void DadosBlocoPC_A(db::TDataSet& CdsEmpresa, rtl::TDateTime pDatai, rtl::TDateTime pDataf, int CodEmp);
    void DadosBlocoPC_C(db::TDataSet& CdsEmpresa, rtl::TDateTime pDatai, rtl::TDateTime pDataf, int CodEmp,
                        int pEscrApur, bool VerificaSTIPI);
    void DadosBlocoPC_D();
    void DadosBlocoPC_F(db::TDataSet& CdsEmpresa, rtl::TDateTime pDatai, rtl::TDateTime pDataf, int CodEmp,
                        int pEscrApur);
    void DadosBlocoPC_M();
    void DadosBlocoPC_1(rtl::TDateTime pDatai, rtl::TDateTime pDataf, int pEscrApur);
    void DadosBlocoPC_9();

    // The participant code: "C" or "F" and the contact id in five digits.
    static std::string CodigoParticipante(char Tipo, int Id);

private:
    sped::epc::TBrioSPEDPisCofins& Sped();
    void Mensagem(const std::string& Texto);
    void IniciaEtapa(const std::string& Texto, int Maximo);
    void Passo();
    void Marco(int Posicao);

    bool VerificaItensST(int Id, int Tipo);
    bool VerificaItensIPI(int Id, int Tipo);
    bool VerificaVendasServico(int Empresa, rtl::TDateTime Datai, rtl::TDateTime Dataf);
    void CriaConsolidacao();

    void Participante(char Tipo, db::TDataSet& q);
    void Unidade(db::TDataSet& q);
    void Item(db::TDataSet& q, int Consulta);

    void NotasC(bool Compra, int Empresa, rtl::TDateTime Datai, rtl::TDateTime Dataf, bool VerificaSTIPI);
    void ConsolidaVendas(int Empresa, rtl::TDateTime Datai, rtl::TDateTime Dataf);
    void ConsolidaCompras(int Empresa, rtl::TDateTime Datai, rtl::TDateTime Dataf);
    void ConsolidaECF(int Empresa, rtl::TDateTime Datai, rtl::TDateTime Dataf);
};

// What a host hands over for one EFD-Contribuições file.
struct TParametrosPC {
    rtl::TDateTime Datai = 0, Dataf = 0;
    std::string CodEmp;
    int COD_VERPC = 0, SitEspecial = 0, IndicadorPC = 0, COD_FIN = 0;
    std::string NumeroRecAnterior;
    int Incidencia = 0, AproCred = 0, ContrApur = 0, EscrApur = 0;
    bool VerificaSTIPI = false;
    std::string Path, Arquivo;  // folder (with its separator) and file name
};

// The whole file: the writer started, blocks 0, A, C, D, F, M and 1 filled
// and block 9 written. A failure drops the records and the file being built;
// the final name is only given to a finished file.
void GeraArquivoPisCofins(TSPED_PC& Gerador, sped::epc::TBrioSPEDPisCofins& Componente, db::TDataSet& CdsEmpresa,
                          db::TDataSet& CdsContabil, const TParametrosPC& P);
