#pragma once
// The EFD ICMS/IPI generator: fills the records of the SPED writer of DmBrio
// (BrioSPEDFiscal1) block by block from the till's data base. It writes no
// file itself; the caller lets the component write it.
#include <set>
#include <string>

#include "platform/rtl/SysUtils.h"

class QLabel;
class QProgressBar;
namespace db {
class TClientDataSet;
class TDataSet;
}  // namespace db
namespace sped {
class TBrioSPEDFiscal;
}

// Raised at the next progress step once `sCancelar` is set.
class EGeracaoCancelada : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TSPED_EFD {
public:
    TSPED_EFD() = default;
    static TSPED_EFD* CrieInstancia() { return new TSPED_EFD(); }
    void DestruaInstancia() { delete this; }

    bool sNotasEntrada = false;
    double sDebitos = 0, sCreditos = 0, sDebitosST = 0, sCreditosST = 0;
    bool sControleBlocoG = false;
    QLabel* sLbMensagem = nullptr;
    QLabel* sLBBlocos = nullptr;
    QProgressBar* sProgressBar1 = nullptr;
    QProgressBar* sProgressBar2 = nullptr;
    // Set (from the window, while the generation lets it process messages) to
    // stop the generation at its next step with EGeracaoCancelada.
    bool sCancelar = false;
    // Rows walked so far in this generation (every stage).
    int sRegistrosLidos = 0;

    // The writer filled; DmBrio's BrioSPEDFiscal1 unless set.
    sped::TBrioSPEDFiscal* Componente = nullptr;

    // Field layouts of the two staging sets the caller owns.
    static void CriaCdsInventario(db::TClientDataSet& Cds);
    static void CriaCdsUFST(db::TClientDataSet& Cds);

    void DadosBloco_0(db::TClientDataSet& CdsInventario, db::TClientDataSet& CdsUFST, db::TDataSet& CdsEmpresa,
                      db::TDataSet& CdsContabil, rtl::TDateTime Datai, rtl::TDateTime Dataf, const std::string& CodEmp,
                      bool ListaBlocosG, bool ListaBlocosH, int pCOD_VER, int pPERFIL, int pINDICADOR, int pCOD_FIN,
                      bool pTipoProdBensConsumo, rtl::TDateTime pDataInventario);
    void DadosBloco_C(db::TClientDataSet& CdsUFST, const std::string& Notas, const std::string& BufNotas,
                      const std::string& CodEmp, rtl::TDateTime Datai, rtl::TDateTime Dataf, bool VerificaSTIPI,
                      bool CalcularIndiceDespesasAcessorias, int pPerfil);
    void DadosBloco_D();
    void DadosBloco_E(db::TClientDataSet& CdsUFST, rtl::TDateTime Datai, rtl::TDateTime Dataf,
                      const std::string& CodRec, const std::string& CodEmp, bool pTruncado, int pINDICADOR);
    void DadosBloco_G(rtl::TDateTime Datai, rtl::TDateTime Dataf, const std::string& CodEmp);
    void DadosBloco_H(db::TClientDataSet& CdsInventario, bool Processar, rtl::TDateTime Datai, rtl::TDateTime Dataf);
    void DadosBloco_1(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void DadosBloco_9();

    // The participant codes: "C"/"F" and the contact id in five digits.
    static std::string CodigoCliente(int Id);
    static std::string CodigoFornecedor(int Id);
    // A PIS or COFINS situation as written (empty when it has no code).
    static std::string CodigoPisCofins(int Situacao);
    // The C420 code of a Z reduction's totalizer, its number, and the CST and
    // rate of the coupon items it sums; the two counters advance as used.
    struct TTotalizador {
        std::string COD_TOT_PAR;
        int NR_TOT = 0;
        std::string CST;
        double Aliq = 0;
    };
    static TTotalizador Totalizador(const std::string& AliquotaTrib, int& NumParcial, int& NumTributado);

private:
    sped::TBrioSPEDFiscal& Sped();
    void Mensagem(const std::string& Texto);
    void IniciaEtapa(const std::string& Texto, int Maximo);
    void Passo();

    double EstoqueNaData(int IdProduto, int IdEmpresa, double Atual, rtl::TDateTime Data);
    void LinhaInventario(db::TClientDataSet& Cds, int IdProduto, const std::string& Unidade, double Valor,
                         double Quantidade);
    void STporUF(db::TClientDataSet& Cds, const std::string& UF, double Debito, double Credito);
    std::string UFContato(int Id);
    bool DocumentoTemIPI(int Id, int Tipo);
    bool DocumentoTemST(int Id, int Tipo);
    bool PedidoTributado(int Id);
    std::string TanqueProduto(int IdProduto);

    void Unidade(const std::string& Unid);
    void Item(const std::string& Cod, const std::string& Descr, const std::string& Barra, const std::string& Unid,
              const std::string& Ncm, double Aliq);
    void Participante(const std::string& Cod, db::TDataSet& q, bool Corta60);

    void DocumentosC(bool Compra, const std::string& CodEmp, rtl::TDateTime Datai, rtl::TDateTime Dataf,
                     bool VerificaSTIPI, bool Indice, db::TClientDataSet& CdsUFST);
    void ModeloDois(int pPerfil, rtl::TDateTime Datai, rtl::TDateTime Dataf);
    void ImpressoraFiscal(int pPerfil, const std::string& CodEmp, rtl::TDateTime Datai, rtl::TDateTime Dataf);

    std::set<std::string> FParticipantes, FUnidades, FItens;
};
