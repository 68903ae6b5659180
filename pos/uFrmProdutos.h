#pragma once
// The product lookup (a picker for the sale screen and the registration, and
// the entry to the registration), the product registration, and the small
// product dialogs: NCM search, colours and sizes.
#include <memory>
#include <string>
#include <vector>

#include "pos/uCamposTela.h"
#include "pos/uFrmCadPadrao.h"
#include "pos/uFrmConsPadrao.h"

class QCheckBox;
struct TColunaLista;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QTabWidget;
class QTableView;

namespace db {
class TDataSet;
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmProdutos : public TFrmConsPadrao {
public:
    explicit TFrmProdutos(QWidget* parent = nullptr);
    ~TFrmProdutos() override;

    bool sPermitirCombustivel = true;
    int sIDProd = 0, xIDCor = 0, xIDTamanho = 0;
    std::string xNomeCor, xTamanho;
    QPushButton* SbClonar;  // shown when cloning is allowed

    void ActLocalizarExecute() override;
    void ActNovoExecute() override;
    void ActAlterarExecute() override;
    void ActExcluirExecute() override;
    void ActImprimirExecute() override;
    // The columns of the printed product list.
    static const std::vector<TColunaLista>& ColunasRelatorio();
    void EscolheLinha();
    void ActClonarExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IdAtual();
    void Cadastra(int id);
};

class TFrmCadProdutos : public TFrmCadPadrao {
public:
    explicit TFrmCadProdutos(QWidget* parent = nullptr);
    ~TFrmCadProdutos() override;

    int sIDProduto = 0;  // to edit, 0 for new; the product shown last after closing

    QTabWidget* PgProduto;
    TCamposTela Campos;
    QComboBox* CbxUnidade;
    QComboBox* CbxTipoProd;     // "0" Normal, "1" Composto
    QComboBox* CbxTributacao;   // "0" to "4"
    QComboBox* CbxCest;
    QComboBox* CbxGrupo;        // grupo by description (id as the item's data)
    QComboBox* CbxSubGrupo;     // the group's subgrupo rows
    QComboBox* CbxCor;          // produto_cores by name
    QComboBox* CbxTamanho;      // produto_tamanho: number and METRAGEM
    QLineEdit* EdtEstoque;      // stock of the current company, read-only
    // "Outras Opções": a check box per flag field with its checked and unchecked values.
    struct TOpcao {
        const char* campo;
        QCheckBox* caixa;
        const char* marcado;
        const char* desmarcado;
    };
    std::vector<TOpcao> Opcoes;
    // "Ativo Permanente": editable only for a product of BENS_CONSUMO "S".
    QWidget* GbAtivoPermanente;
    QPlainTextEdit* MmFinalidade;  // PROD_FINALIDADE

    void FormShow();
    bool SaiEAN13();
    bool SaiNCM();
    bool NCMRecusado(const std::string& ncm, int excecao);
    bool FAvisandoNCM = false;
    void ActConfirmarExecute() override;
    void ActCancelarExecute() override;
    // F2: the product on the screen kept, a new one started.
    void ActIncluirExecute() override;
    void ActPesquisarExecute();
    // Ctrl+Alt+G: the stock of the current company typed over.
    void ActAcertaEstoqueExecute();
    // Ctrl+Alt+K: the missing stock row of the product, or of every product.
    void ActGerarDadosEstoqueExecute();
    // The stock of the product in every company.
    void ActEstoqueLojasExecute();
    // "Composição" (composite products): the components, then the cost.
    void ActProdCompostoExecute();
    // F8: the suppliers of the product.
    void ActFornecedorExecute();
    // "Cadastrar Grupo": the group registration, then the groups again.
    void ActGrupoExecute();
    // Tab "Aliquotas para NFe e NFCe": the rates of the product by state.
    QTableView* GridAliquotas;
    QWidget* PnAliquota;  // the edit panel of one rate row
    QComboBox* CbxCFOP;   // the rate row's CFOP, from the cfop table (code as the item's data)
    void CarregaCFOP();
    void MostraCFOP(const db::TDataSet& aliquota);
    TCamposTela CamposAliquota;
    void InsereAliquota();
    void EditaAliquota();
    void ExcluiAliquota();
    void ConfirmaAliquota();
    void CancelaAliquota();
    // Tab "Faixa de Comissão": the commission bands, editable when TIPO_COMISSAO is 2.
    QWidget* PgComissao;
    QTableView* GridComissao;
    TCamposTela CamposComissao;
    void IncluiFaixaComissao();
    // Enter in the bands: the rows are saved.
    void GravaFaixasComissao();
    // "Imagem do Produto": the image file of the product.
    QLabel* ImgProduto;
    void ActImagemExecute();
    void MostraImagem();
    QPushButton* BtnComposicao;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<db::TDataSource> FFonteAliquotas, FFonteComissao;
    std::unique_ptr<ui::TDataGridModel> FModeloComissao;
    std::unique_ptr<ui::TDataGridModel> FModeloAliquotas;
    bool ProdutoCarregado() const;
    void Recarrega();
    void Carrega();
    void GravaNoRegistro();
    void CarregaCest(const std::string& ncm);
    void CarregaGrupos();
    void CarregaSubGrupos(int grupo);
    void CarregaGrade();
};

// The components of a composite product (produto_composto).
class TFrmProdComposto : public TFrmCadPadrao {
public:
    explicit TFrmProdComposto(QWidget* parent = nullptr);
    ~TFrmProdComposto() override;
    int sIdProduto = 0;
    QTabWidget* PgComposicao;  // "Composição", "Cadastro"
    QTableView* GridComposicao;
    QComboBox* CbxComponente;  // every product, by description
    QLineEdit* EdtQuantidade;
    void ActIncluirExecute() override;
    void ActConfirmarExecute() override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

// Groups and their subgroups.
class TFrmCadGrupo : public TFrmCadPadrao {
public:
    explicit TFrmCadGrupo(QWidget* parent = nullptr);
    ~TFrmCadGrupo() override;
    QTabWidget* PgGrupos;  // "&Grupos", "&SubGrupo"
    QTableView* GridGrupos;
    QTableView* GridSubGrupos;
    QLineEdit* EdtDescricao;
    QCheckBox* ChkAtivo;
    QCheckBox* ChkAtivoVenda;
    QLineEdit* EdtSubDescricao;
    QCheckBox* ChkSubAtivo;
    QComboBox* CbxSubTipo;  // 0 Marca ... 5 Derivação
    void ActIncluirExecute() override;
    void ActConfirmarExecute() override;
    void ActCancelarExecute() override;
    void EntraSubGrupos();
    void IncluiSubGrupo();
    // "Confirmar os Dados": saves the subgroup rows.
    void ConfirmaSubGrupos();

private:
    void MostraGrupo();
    std::unique_ptr<db::TDataSource> FFonteGrupos, FFonteSub;
    std::unique_ptr<ui::TDataGridModel> FModeloGrupos, FModeloSub;
};

// The suppliers of a product (produto_fornecedor).
class TFrmCadProdFornecedor : public TFrmCadPadrao {
public:
    explicit TFrmCadProdFornecedor(QWidget* parent = nullptr);
    ~TFrmCadProdFornecedor() override;
    int sIDProduto = 0;
    QTabWidget* PgFornecedor;  // "Consultar", "Cadastrar"
    QTableView* GridFornecedor;
    QComboBox* CbxFornecedor;  // contacts of kind F or A
    QLineEdit* EdtValorCompra;
    void ActIncluirExecute() override;
    void ActConfirmarExecute() override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

// The stock of a product in every company.
class TFrmEstoqueLoja : public TFrmPadrao {
public:
    explicit TFrmEstoqueLoja(QWidget* parent = nullptr);
    ~TFrmEstoqueLoja() override;
    int sIDProduto = 0;
    QTableView* GridEstoque;
    db::TSQLQuery QryEstoque;
    db::TDataSetProvider DspEstoque;
    db::TClientDataSet CdsEstoque;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

// The units of "Unid.txt" beside the program (made with the usual ones when missing).
std::vector<std::string> UnidadesProduto();

class TFrmTabNCM : public TFrmPadrao {
public:
    explicit TFrmTabNCM(QWidget* parent = nullptr);
    ~TFrmTabNCM() override;
    std::string sCodigo;
    int sExcecao = 0;
    QLineEdit* EdtDescricao;
    QTableView* GridNCM;
    db::TSQLQuery QryNCM;
    db::TDataSetProvider DspNCM;
    db::TClientDataSet CdsNCM;
    void Localizar();
    void EscolheLinha();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

// Colours (produto_cores) or sizes (produto_tamanho): a picker in picking
// mode, an editable list otherwise.
class TFrmProdutoGrade : public TFrmPadrao {
public:
    TFrmProdutoGrade(bool tamanhos, QWidget* parent = nullptr);
    ~TFrmProdutoGrade() override;
    bool sApenasConsulta = false;
    int sID = 0;          // sIDCor / sIDTamanho
    std::string sNome;    // sNomeCor / xTamanho (METRAGEM)
    QTableView* Grid;
    QLineEdit* EdtValor;  // editing mode: the name of a new colour or the METRAGEM of a new size
    void EscolheLinha();
    // Editing mode: a new row from the edit; Enter asks and saves the rows.
    void IncluiLinha();
    void GravaLinhas();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FTamanhos;
    QWidget* FEdicao;
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

class TFrmProdutoCores : public TFrmProdutoGrade {
public:
    explicit TFrmProdutoCores(QWidget* parent = nullptr) : TFrmProdutoGrade(false, parent) {}
};

class TFrmProdutoTamanho : public TFrmProdutoGrade {
public:
    explicit TFrmProdutoTamanho(QWidget* parent = nullptr) : TFrmProdutoGrade(true, parent) {}
};
