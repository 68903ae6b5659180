#pragma once
// The till's shared unit: global state, the data-access routines (saves,
// row ids, record digests) and the shared routines every subsystem calls.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

class QWidget;
class QTableView;

// ---------------------------------------------------------------- global state

struct TClienteCupom {
    int ID = 0;
    std::string Cliente, Endereco, Numero, Complemento, Bairro, Cidade, UF, Cep, CPF, Identidade, Placa, Odometro;
};

struct TDadosECF {
    std::string Serial;
    double GT = 0;
    rtl::TDateTime Data = 0;
    rtl::TDateTime Hora = 0;
};

struct TAbastecimento {
    int ID = 0;  // 0: no dispensing pending
    std::string Num_Bico;
    rtl::TDateTime Data = 0;
    rtl::TDateTime Hora = 0;
    double Encerrante = 0;
    double Litros = 0;
    double Preco_Unit = 0;
    double Valor_Total = 0;
    int ID_Bico = 0;
    int ID_Bomba = 0;
    int ID_Tanque = 0;
    std::string Automatico;
    std::string NumeroDoc;
};

extern db::TTransactionDesc TransacaoGlobal;
extern db::TSQLConnection* ConexaoGlobal;
extern int IdEmpresa;
extern int TipoEmpresa;
extern int TipoComissao;
extern double MargemLucro;
extern int TipoCalcPerc;
extern std::string AtualizarPreco;
extern std::string EstoqueNegativo;
extern std::string PermitirValorNegativo;
extern std::string NumPedSeq;
extern std::string ControlarEstComp;
extern std::string VerificaGTIN;
extern std::string GerarGTIN;
extern std::string NomeAplicacao;
extern int IdPerfilUsuario;
extern int TipoUsuario;
extern rtl::Currency TotalCreditoCaixa;
extern rtl::Currency TotalDebitoCaixa;
extern int TipoEmissor;  // 0 fiscal printer coupon, 1 NFC-e
extern rtl::TDateTime DataDocumentoECF;
extern rtl::TDateTime HoraDocumentoECF;
extern TClienteCupom ClienteCupom;
extern TDadosECF DadosECF;
extern TAbastecimento AbastecimentoAtual;
extern std::unique_ptr<db::TClientDataSet> DataSetEncerrantes;
extern std::unique_ptr<db::TClientDataSet> DataSetBicos;

void CriaDataSetEncerrantes();
void CriaDataSetBicos();
// The application name of an executable: its file name without the extension
// ("Caixa2.exe" gives "Caixa2", "quendor" stays "quendor").
std::string NomeDaAplicacao(const std::string& exeName);

// ---------------------------------------------------------------- data access

// A one-off query on the shared connection, its SQL added line by line; freed
// with the object.
struct TConsulta {
    explicit TConsulta(std::initializer_list<const char*> lines);
    db::TParam& P(const char* name) { return q.ParamByName(name); }
    db::TField& F(const char* name) { return q.FieldByName(name); }
    db::TSQLQuery q;
};
// Binds the edit chain of one table: the query on the shared connection with
// its design-time SQL, the where-key-only provider answering `tabela` (none:
// the table of the first column) and the client data set.
void LigaCadeia(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                std::initializer_list<const char*> sql);
// The opener of a chain: closes the client data set, rewrites its query's SQL
// line by line, sets the parameters on the query and opens it again; true
// when at least one row came back.
bool ReabreDataSet(db::TClientDataSet& cds, const std::vector<std::string>& lines,
                   const std::function<void(db::TSQLQuery&)>& params = {});

void IniciaTransacao();
// The standard save: posts a pending edit, applies the change log and commits.
// A failure shows its message, rolls the transaction back and returns false.
bool GravaDataSet(db::TClientDataSet& dataSet);
// The same save without the box: false with the data base's error in `erro` and what the
// operator would be told of it in `aviso`.
bool GravaDataSetSemAviso(db::TClientDataSet& dataSet, std::string& erro, std::string& aviso);
// An error of a write that met another session's lock or concurrent change of the same rows
// (another till at the same moment); anything else is no conflict.
bool ConflitoDeTrava(const std::string& erro);
// What the operator is told of a failed write: a data-base refusal becomes a Portuguese
// sentence that says what to do; any other failure keeps its own (already Portuguese) text.
std::string MensagemFalhaGravacao(const std::exception& e);
// The next value of the generator <stem>_ID (at once, outside any transaction).
int GeraID(const std::string& stem);
// An id of the generator <stem>_ID for rows saved one commit each at a till's pace: the
// generator is moved once for a block of ids (each commit that moves it also writes its page),
// and the block is given out in rising order. No other session gets an id of the block; the
// ones left when the program ends or the connection changes are never given out.
int GeraIDEmBloco(const std::string& stem);
// The digest input of the current row (GeraMD5Registro is its MD5Texto).
std::string TextoMD5Registro(const db::TDataSet& dataSet);
std::string GeraMD5Registro(const db::TDataSet& dataSet);
// The same over the first `campos` fields (a row of its table followed by columns of others).
std::string TextoMD5Registro(const db::TDataSet& dataSet, int campos);
std::string GeraMD5Registro(const db::TDataSet& dataSet, int campos);
// Whether the row's stored digest (its MD5REGISTRO) is the one its first `campos` fields give, as
// VerificaMD5RegistroTabela finds it reading the row again.
bool MD5RegistroConfere(const db::TDataSet& dataSet, int campos);
std::string MD5Texto(const std::string& text);
// Whether a row's stored MD5REGISTRO equals the digest of the row as the data
// base holds it, for the kinds read by a one-off query (0 order, 1 order item
// pID1 of order pID, 2 and 3 product, 5 register 60M, 6 register 60A pID1 of
// 60M pID, 7 document control, 8 payment line pID1 of order pID, 9 dispensing,
// 10 register A2). Kind 4 reads the commerce module's own data set; any other
// kind gives true.
bool VerificaMD5RegistroTabela(int pTipo, int pID, int pID1);
// Day totals of the till movements by credit and debit (TotalCreditoCaixa,
// TotalDebitoCaixa): of every shift of the date, or of one shift when
// pIDCaixa is above 0.
void TotalizaCaixaDia(rtl::TDateTime pData, int pIDCaixa = 0);

// ---------------------------------------------------------------- text and numbers

std::string ZerosEsquerda(const std::string& text, int width);
std::string CompletaEspacos(const std::string& text, int mode, int width);
std::string CompletaInterrogacao(const std::string& text, int n);
std::string SomenteNumeros(const std::string& text);
std::string SubstituiCaractere(const std::string& text, const std::string& character, const std::string& replacement);
std::string RemoveEComercial(const std::string& text);
std::string FormataValorDireita(int width, int decimals, double value);
double FatorPercentual(const std::string& kind, double percent);
rtl::Currency TruncaDecimais(int n, double value);
int ExtraiNumeroBarra(int i, const std::string& text);
std::string FormataEncerrante(double value);
std::string CodificaTexto(const std::string& text, unsigned char key);

// ---------------------------------------------------------------- dates

rtl::TDateTime DataAtual();
rtl::TDateTime HoraAtual();
rtl::TDateTime PrimeiroDiaMes(rtl::TDateTime value);
rtl::TDateTime UltimoDiaMes(rtl::TDateTime value);
bool AnoBissexto(rtl::TDateTime value);

// ---------------------------------------------------------------- documents and codes

bool ValidaCNPJ(const std::string& text);
bool ValidaCPF(const std::string& text);
bool ValidaEAN13(const std::string& text);
bool ValidaCEP(const std::string& text);

// ---------------------------------------------------------------- files and the system

std::string MD5Arquivo(const std::string& fileName);
void RemoveAssinaturaEAD(const std::string& fileName);
std::string RetornaVersaoExe();
std::string RetornaIPLocal();

// ---------------------------------------------------------------- windows and grids

template <class TFormClass>
void AbreFormModal(std::unique_ptr<TFormClass>& form) {
    form = std::make_unique<TFormClass>();
    form->ShowModal();
    form.reset();
}
void EnterComoTab(QWidget* form, int& key);
void AjustaSeparadorDecimal(QWidget* form, int& key);
// Orders the data set by the clicked column's field; the column titles' colours
// are kept in the grid's header (the ordered one $FFBB77).
void OrdenaGridTitulo(db::TClientDataSet& dataSet, QTableView* grid, int column);
void HabilitaBotoesFrame(QWidget* frame, db::TDataSet* dataSet);
bool MensagemConfirmacao(const std::string& text);
bool VerificaPermissao(int idPerfil, const std::string& menuItem);

// ---------------------------------------------------------------- data-base lookups and updates

double RetornaEstoque(int idProduto);
bool AtualizaEstoque(int idProduto, double quantidade);
bool GeraEstoqueEmpresa(int idProduto, int idEmpresa, double quantidade);
bool VerificaEstoqueSuficiente(int idProduto, double quantidade);
int RetornaTipoProduto(int idProduto);
double RetornaCustoProdutoComposto(int idProduto);
void AtualizaPrecoProduto(int idProduto, int tipo, double valor);
int ProximoNumeroTamanho();
void AtualizaProdutoFornecedor(int idProduto, int idFornecedor, rtl::TDateTime data, double valor);
bool VerificaFechamentoEstoque(rtl::TDateTime data);
bool VerificaNumeroPedido(const std::string& numero);
int RetornaUltimoCOO(const std::string& caixa);
int RetornaUltimoPedido(const std::string& caixa);
int RetornaQtdePagtoVinculado(int idPedido);
void RetornaNumOrdemRegistro61(rtl::TDateTime data, std::string& primeiro, std::string& ultimo);
void RetornaNumeroMesa(int idMesaAberta, std::string& numero);
void AlteraStatusMesa(int idMesaAberta, int status);
rtl::TDateTime RetornaTempoGastoOS(int idOS);
std::string RetornaServicosRealizadosOS(int idOS);
int ContaRegistros(db::TDataSet& query);

// Fuel station.
int RetornaQtdeBicos();
bool VerificaBicoCadastrado(const std::string& bico);
bool VerificaBombaCadastrada(int bomba);
bool VerificaTanqueCadastrado(int tanque);
std::string BicoProduto(int idProduto);
double RetornaEstoqueBico(const std::string& bico);
double RetornaLitrosBico(const std::string& bico, int idProduto, int status, const std::string& modo, rtl::TDateTime data);
double RetornaLitrosBicoHora(const std::string& bico, int idProduto, int status, const std::string& modo,
                             rtl::TDateTime data, rtl::TDateTime hora, int lado);
double RetornaVespebBico(int idBico, rtl::TDateTime data);
void CarregaEncerrantesPedido(db::TClientDataSet& dataSet, int idPedido, bool agrupado);
