// One till of the load test: a process with its own folder, settings and stand-in printer (on
// a pseudo-terminal of its own) that sells coupons on the shared data base of a Firebird server,
// through the same data modules and printer layer as the program.
//   core_caixa_carga DB FOLDER TILL N
// Prints one line "VENDA order coo" per coupon sold; the printer's output goes to FOLDER/impresso.txt.
// A box the program would show goes to standard error. User and password come from ISC_USER and
// ISC_PASSWORD.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyPeer.h"

namespace {

// Boxes are written out; the stand-in printer's legal notice is accepted, everything else
// answered with its first button.
class DialogosNoTerminal : public ui::IDialogs {
public:
    int MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType, ui::TMsgDlgButtons b) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        if (b & ui::mbYes) return ui::mrYes;
        if (b & ui::mbOK) return ui::mrOk;
        return ui::mrCancel;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&, bool) override { return false; }
    bool OpenFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFile(const std::string&, const std::string&, std::string&) override { return false; }
};

[[noreturn]] void Falha(const std::string& o_que) {
    std::fprintf(stderr, "falhou: %s\n", o_que.c_str());
    std::exit(3);
}

void Exige(bool ok, const std::string& o_que) {
    if (!ok) Falha(o_que);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string banco = argv[1], pasta = rtl::IncludeTrailingPathDelimiter(argv[2]);
    const int caixa = std::atoi(argv[3]), cupons = std::atoi(argv[4]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::TApplication app(argc, argv);
    ui::SetDialogs(std::make_unique<DialogosNoTerminal>());
    try {
        rtl::SetApplicationPath(pasta);
        sim::TPtyPeer impressora;
        const std::string numeroCaixa = ZerosEsquerda(std::to_string(caixa), 3);
        const std::string serie = ZerosEsquerda(std::to_string(caixa), 10);
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "Serial", CodificaTexto(serie, paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", impressora.SlavePath());
            ini.WriteString("PAFECF", "CAIXA", numeroCaixa);
            ini.WriteInteger("GERAL", "DECIMAIS", 2);
        }

        db::TSQLConnection conn;
        conn.Params.SetValues("Database", banco);
        conn.Params.SetValues("User_Name", std::getenv("ISC_USER") ? std::getenv("ISC_USER") : "SYSDBA");
        conn.Params.SetValues("Password", std::getenv("ISC_PASSWORD") ? std::getenv("ISC_PASSWORD") : "");
        conn.Open();
        ConexaoGlobal = &conn;
        IdEmpresa = 1;
        TipoEmissor = 0;
        DadosECF = TDadosECF{serie, 0, DataAtual(), HoraAtual()};

        auto brio = std::make_unique<paf::TDmBrio>();
        auto q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        auto posto = std::make_unique<TDmPosto>();
        posto->BrioECF = brio->BrioECF1.get();
        DmPosto = posto.get();
        auto clientes = std::make_unique<TDmClientes>();
        DmClientes = clientes.get();
        auto produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        Exige(q->Dados_Empresa(1), "empresa");
        q->CarregaDadosEmpresa();
        paf::TFuncoesPAF& paf = *q->PAFECF;
        ecf::TBrioECF& ecf = *brio->BrioECF1;

        Exige(paf.AbrePortaSerial(), "impressora");
        ecf.SetIntervaloAposComando(0);
        ecf.ProgramaAliquota(18, 'T');
        std::string dinheiro = "DINHEIRO";
        ecf.ProgramaFormaPagamento(dinheiro);

        paf.gIDOperador = caixa;
        q->Dados_Caixa(DataAtual(), true);
        q->CdsCaixa.Append();
        q->CdsCaixa.FieldByName("IDFUNC").SetAsInteger(1);
        q->CdsCaixa.FieldByName("IDOPERADOR").SetAsInteger(paf.gIDOperador);
        q->CdsCaixa.FieldByName("CAIXA").SetAsString(paf.gCaixa);
        q->CdsCaixa.FieldByName("NUMSERIEFAB").SetAsString(paf.gSerial);
        Exige(GravaDataSet(q->CdsCaixa), "abertura do caixa");

        int adiados = 0;  // coupons whose stock waited for a later walk
        for (int n = 0; n < cupons; ++n) {
            ClienteCupom = TClienteCupom{};
            q->Dados_Pedido(0, 0);  // a new sale starts on an empty order, as the sale screen does
            q->Dados_PedidoItens(0);
            std::string mensagem;
            Exige(q->IncluirCupomExecute(mensagem, false, false), "abertura do cupom: " + mensagem);
            const int id = q->CdsPedidos.FieldByName("ID").AsInteger();
            const int coo = q->CdsPedidos.FieldByName("COO").AsInteger();
            // Two products that every till sells: their stock is shared. Half the coupons ring
            // them up in the other order.
            const std::pair<int, double> itens[2] = {{4, 1.0}, {3, 2.0}};
            for (int i = 0; i < 2; ++i) {
                const auto& [produto, quantidade] = itens[(i + n + caixa) % 2];
                if (!produtos->Dados_Produto(produto)) {
                    // What the data base says of it, for the report.
                    db::TSQLQuery c(&conn);
                    c.SQL.Add("select count(*) from produtos where id = " + std::to_string(produto));
                    c.Open();
                    Falha("produto " + std::to_string(produto) + " (na transação: " +
                          (conn.InTransaction() ? "sim" : "não") + ", linhas: " + c.Fields(0).AsString() +
                          ", no conjunto: " + std::to_string(produtos->CdsProdutos.RecordCount()) + ")");
                }
                Exige(q->VerificaDadosProduto(), "dados do produto");
                Exige(q->InsereItemCupom(quantidade, 0, 0, false), "item");
                Exige(q->RegistraItemECF(rtl::FloatToStr(quantidade)), "impressão do item");
            }
            const double total = q->RetornaTotalCupom(id);
            q->Dados_PedidoFP(id, false);
            q->CdsPedidoFP.Append();
            q->CdsPedidoFP.FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(1);
            q->CdsPedidoFP.FieldByName("VALOR").SetAsFloat(total);
            q->CdsPedidoFP.FieldByName("TIPO_DOCUMENTO").SetAsInteger(0);
            q->CdsPedidoFP.FieldByName("DESCRICAO").SetAsString("DINHEIRO");
            Exige(GravaDataSet(q->CdsPedidoFP), "linha de pagamento");
            Exige(paf.IniciaFechamentoCupom("D", "0"), "subtotal");
            Exige(paf.RegistraFormaPagtoCupom(ecf.AchaFPGDescricao("DINHEIRO")->Indice, total), "pagamento");
            Exige(paf.TerminaFechamentoCupom("OBRIGADO"), "fechamento");
            // The booking as the sale screen does it: till movement, the note of the stock and
            // the confirmation in one unit, then the stock walk on its own.
            {
                db::TWorkUnit unidade(conn);
                Exige(q->LancaMovimentoCaixa("EMISSAO DE CUPOM FISCAL No: " + std::to_string(coo), "C", total, id),
                      "movimento do caixa");
                q->AgendaEstoquePedido(id, 0);
                q->Dados_Pedido(id, 0);
                q->CdsPedidos.Edit();
                q->CdsPedidos.FieldByName("CONFIRMADA").SetAsString("S");
                q->CdsPedidos.FieldByName("VALOR_TOTAL").SetAsFloat(total);
                Exige(GravaDataSet(q->CdsPedidos), "confirmação");
                q->AjustarMD5Pedido(id);
                unidade.Commit();
            }
            if (!q->MovimentaEstoquePendente(id)) ++adiados;
            std::printf("VENDA %d %d\n", id, coo);
        }
        // What was left for later goes before the till closes.
        while (!q->MovimentaEstoquePendente()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("ADIADOS %d\n", adiados);

        // What the printer printed, once it has all arrived.
        size_t tamanho = impressora.Received().size();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t agora = impressora.Received().size();
            if (agora == tamanho && i > 5) break;
            tamanho = agora;
        }
        std::ofstream(pasta + "impresso.txt", std::ios::binary) << impressora.Received();
        ecf.Desativar();
        DmProdutos = nullptr;
        produtos.reset();
        DmClientes = nullptr;
        clientes.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        conn.Close();
    } catch (const std::exception& e) {
        Falha(e.what());
    }
    return 0;
}
