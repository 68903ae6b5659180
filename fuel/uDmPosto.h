#pragma once
// The fuel station's data module: dispensings, held-back dispensings, nozzles,
// pumps and seals, tanks, losses, the station settings, the LMC book and the
// pump interventions, with the one-off reads and updates on them and the
// first controller's connection.
#include <string>

#include "fuel/uConcentradores.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {
class TBrioECF;
}

class TDmPosto {
public:
    TDmPosto();  // runs DataModuleCreate over ConexaoGlobal
    ~TDmPosto();
    TDmPosto(const TDmPosto&) = delete;
    TDmPosto& operator=(const TDmPosto&) = delete;

    void DataModuleCreate();
    // Display and edit formats of the module's fields; run after every opening.
    void ConfiguraFormatos(db::TDataSet& DataSet);

    // The printer whose serial number marks a status change (DmBrio's BrioECF1).
    ecf::TBrioECF* BrioECF = nullptr;

    // Query, provider and client data set of each table.
    db::TSQLQuery QryAbastecimentos, QryAbastTemp, QryBicos, QryBombas, QryBombasLacre, QryTanques, QryTanquePerda,
        QryBicoPerda, QryBicoComunica, QryConfigPosto, QryLivroLMC, QryLivroLMCPag, QryPlacasAbastec;
    db::TDataSetProvider DspAbastecimentos, DspAbastTemp, DspBicos, DspBombas, DspBombasLacre, DspTanques,
        DspTanquePerda, DspBicoPerda, DspBicoComunica, DspConfigPosto, DspLivroLMC, DspLivroLMCPag, DspPlacasAbastec;
    db::TClientDataSet CdsAbastecimentos, CdsAbastecimentos1, CdsAbastTemp, CdsBicos, CdsBombas, CdsBombasLacre,
        CdsTanques, CdsTanquePerda, CdsBicoPerda, CdsBicoComunica, CdsConfigPosto, CdsLivroLMC, CdsLivroLMCPag,
        CdsPlacasAbastec;

    // Work values of the remaining-balance run.
    double SALDO = 0, VTACF = 0, VTANF = 0, AFER = 0, VESPEB = 0;

    // Opening operations: true when at least one row came back.
    bool Dados_Abastecimentos(int pNumBomba, int pID);
    bool Dados_Abastecimentos1(int pNumBomba, int pID);
    bool Dados_AbastTemp();
    bool Dados_Bicos();
    bool Dados_Bicos(int IDBomba, int IDTanque);
    bool Dados_Bicos(const std::string& NumBico);
    bool Dados_Bicos_Perda(const std::string& NumBico, const std::string& Pendente, int Tipo);
    bool Dados_Bicos_Perda(int ID);
    bool Dados_Bomba();
    bool Dados_Bomba(int ID);
    bool Dados_Bomba_Lacre(int IDBomba);
    bool Dados_Tanque(int ID);
    bool Dados_Tanque();
    bool Dados_TanquePerda();
    bool Dados_ConfigPosto();
    bool Dados_LivroLMC();
    bool Dados_LivroLMCPag(int NumLivro);
    bool Dados_PlacaAbastec();

    // Reading operations.
    double RetornaEncerranteFim(const std::string& NumBico, rtl::TDateTime Data);
    double RetornaEncerranteIni(const std::string& NumBico, rtl::TDateTime Data);
    double RetornaEncerranteUltZ(const std::string& NumBico, rtl::TDateTime Data);
    // A nozzle with no dispensing up to the date (a Z's): true, and `Encerrante` becomes the
    // totalizer its first dispensing after the date started from (unchanged with none, so
    // that the caller's reading of the totalizer stands). False when it has one.
    bool RetornaEncerranteSemZ(const std::string& NumBico, rtl::TDateTime Data, double& Encerrante);
    double RetornaQuantVendida(const std::string& NumBico, rtl::TDateTime Data);
    // HoraBase "hh:mm:ss"; Tipo 1 at or after it, any other at or before.
    double RetornaQuantVendidaPeriodo(const std::string& NumBico, int Tipo, const std::string& HoraBase,
                                      rtl::TDateTime Data);
    int RetornaTotalAfericoesBico(const std::string& NumBico);
    double RetornaVolAbastPendente(const std::string& NumBico);
    bool RetornaDadosBicoPerda(int IDPerda, std::string& NumBico, double& EF, double& EA, rtl::TDateTime& Data,
                               rtl::TDateTime& Hora);
    bool RetornaDadosDescontinuidade(double& EncIn, double& EncOut, rtl::TDateTime Data, int IDBico,
                                     rtl::TDateTime& Hora);
    void RetornaDadosVespeb(double& Vespeb, double& EncOut, rtl::TDateTime Data, int IDBico, double& EncIn);
    double RetornaEncerranteBico(int IDBico);
    int RetornaIDBico(int IDTanque, int IDBomba);
    int retornaIDBomba(int Numero);
    int RetornaIDTanque(int Numero);
    double RetornaCapacidadeTanque(int IDProduto);
    bool VerificaMovimentoBico(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaMovtoBicoAbast(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaMovimentoBicoNF(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaPrimeiroItemDataLivro(rtl::TDateTime Data);

    // Writing operations.
    void AlteraStatusAbastecimento(int ID, int Status, int COO, const std::string& NotaFiscal,
                                   rtl::TDateTime DataEmissao, rtl::TDateTime HoraEmissao);
    void RetornaStatusAbastecCupom(int IDPedido);
    void GravaEncerranteBico(const std::string& NumBico, double Encerrante);
    void AtivaDesativaBicos(const std::string& Ativo);

    // ---------------------------------------------------------------- recording (uDmPosto_Abastecimentos.cpp)
    // Stores a dispensing with the till's date and time and a computed total,
    // and takes the litres out of stock; false, with nothing stored, when the
    // nozzle is not registered, the volume is not positive or the save failed.
    bool RegistraAbastecimentos(const std::string& NumBico, const std::string& Data, const std::string& Hora,
                                double Encerrante, double Litros, double ValUnit, double Total, bool Remanecente,
                                bool Automatico, const std::string& NumNota);
    // The same into the held-back dispensings, with the date and time given, no stock movement.
    bool RegistraAbastTemporario(const std::string& NumBico, const std::string& Data, const std::string& Hora,
                                 double Encerrante, double Litros, double ValUnit, double Total, bool Remanecente,
                                 bool Automatico, const std::string& NumNota);
    // The product's stock, its day stock and its stock movement: TipoMov 0 takes
    // the litres out (a dispensing), 1 puts them back (a calibration).
    void MovimentaEstoqueCombustivel(int IDProduto, double Litros, int TipoMov);
    void AdicionaPerdaBico(const std::string& NumBico, const std::string& Trava, double Volume, double EF, double EA);
    void ResolveDescontinuidade(const std::string& NumBico);
    void MoveAbastecimentosTemporarios(const std::string& NumBico);
    // A dispensing read from the first controller through its continuity check
    // (plain reading or with identification).
    void AceitaAbastecimento(const TDadosAbastecimentoCBC& Registro, bool Identificacao);

    // ---------------------------------------------------------------- communication losses
    void GravaPerdaComunicacaoBico(int Comunica, const std::string& NumBico, double EI);
    bool VerificaComunicacaoBicos(bool ReducaoZ, bool SemComunicacao, rtl::TDateTime DataMov);
    bool VerificaRetornoComunicacaoBico(bool ReducaoZ);
    bool VerificaRegistroSemComunicacao(const std::string& NumBico);
    bool VerificaPerdaComunicacaoBicos();
    bool VerificaPerdaComunicacaoGeral();
    bool VerificaPermissaoImprimirCupomLivre(std::string& Mensagem);
    void VerificaComunicacaoBicosAtivos();
    // The moment the loss check compares with (tests set it; 0: the clock).
    rtl::TDateTime AgoraComunicacao = 0;

    // ---------------------------------------------------------------- interventions
    bool Gera_Registro_Manutencao_Bomba(int IDBomba, int IDTanque, double EncerranteOut, double EncerranteIn,
                                        int IDBico, rtl::TDateTime Data, rtl::TDateTime Hora, const std::string& CNPJ,
                                        const std::string& CPF, const std::string& LacreOld,
                                        const std::string& LacreNew, const std::string& Motivo,
                                        const std::string& Motivo1, const std::string& Motivo2,
                                        const std::string& Justificativa, const std::string& Justificativa1,
                                        const std::string& Justificativa2, const std::string& Medidas,
                                        const std::string& Medidas1, const std::string& Medidas2);
    bool Grava_Encerrante_Manutencao_Bomba(int IDPlaca, double Vespeb, double Encerrante);

    // ---------------------------------------------------------------- tank stock, LMC book, remaining balances
    void LimpaEstoqueFisicoAnterior();
    void GravaEstoqueFisico(int IDTanque, double Estoque);
    bool VerificaInformacaoEstFisico(std::string& Tanques);
    void ConfrontaEstoqueFisico();
    void GravaPerdaCombustivel(const std::string& NumBico, double Quantidade);
    bool VerificaBicoLiberadoEstoque(const std::string& NumBico);
    void ResolvePendenciaEstoqueCombustivel(const std::string& NumBico);
    void VerificaResolvePennciaEstoqueCombustivel(db::TDataSet& Itens);
    void Grava_RegistroLivroLMC(int Pagina, int Livro, int IDGerente, int IDConferente, int IDResponsavel,
                                rtl::TDateTime DataFechamento, rtl::TDateTime DataAbertura, int QuantPag);
    // The page of the date of the open book: one row per fuel product with its
    // stock at the close; false when there is no open book or the date has a page.
    bool GravaPaginaLivroLMC(rtl::TDateTime Data);
    void GravaArquivoConfigPosto();
    void GeraCupomSaldoRemanescente(bool FechamentoDia);
    // Gap searches of the remaining-balance run: the closing totalizer of the
    // gap (0: none) and its litres in Q.
    double GeraAbastecimentoSaldoRemanecente(double& Q, rtl::TDateTime& DataAbast, rtl::TDateTime Data,
                                             const std::string& NumBico, double Vespeb);
    double GeraAbastecimentoSaldoRemanecentePeriodo(double& Q, rtl::TDateTime& DataAbast, rtl::TDateTime Data,
                                                    const std::string& NumBico, double Vespeb, int Tipo,
                                                    const std::string& HoraBase);
    bool VerificaDescontinuidadeRegistrada(int IDBico, double Vespeb, rtl::TDateTime Data);
    // The movement date of the run (the printer's; the till's date without a printer).
    rtl::TDateTime DataMovimento();

    // The second controller (ControlTech32.dll), driven by the dispensing screen.
    TControlTech32 ConcentradorCT;

    // The first controller (COMPANYTEC.DLL).
    TCompanytec Concentrador;
    bool ConectaConcentrador();
    void DesconectaConcentrador();
    double RetornaEncBicoConcentrador(const std::string& NumBico);
    static int RetornaCasasDecimais(const std::string& Valor);

private:
    void Liga(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
              const char* sql);
    void NovoAbastecimento(db::TDataSet& ds, const char* gerador);
};

// The instance the program creates right after DmQuendor.
extern TDmPosto* DmPosto;
