#include "pos/uPastaDemo.h"

#include "core/uLibrary.h"
#include "ecf/BrioECFTipos.h"
#include "paf/BrioEAD.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/DB.h"
#include "platform/db/SqlExpr.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace pos {

namespace {
const char* const kSerieDemo = "NAOFISCAL0000001";  // dados_pdv of the demo till

// "11222333000181" as "11.222.333/0001-81".
std::string CNPJFormatado(const std::string& cnpj) {
    if (cnpj.size() != 14) return cnpj;
    return cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" + cnpj.substr(8, 4) + "-" +
           cnpj.substr(12, 2);
}

// What the demo shows beyond the shared seed data: a weighed product (sold by the scale's
// labels) and the IBPT rates of the demo's goods, so that the coupons carry the tax line's
// values. The company's header for the stand-in printer is read back.
struct Empresa {
    std::string razao, endereco, cidade, cnpj, ie;
};

Empresa PreparaBancoDemo(const std::string& banco, const char* serie) {
    Empresa e;
    if (!rtl::FileExists(banco)) return e;
    db::TSQLConnection c;
    c.Params.SetValues("Database", banco);
    c.Params.SetValues("User_Name", "SYSDBA");
    c.Open();
    const char* const comandos[] = {
        "update or insert into PRODUTOS (ID, DESCRICAO, EAN13, UNIDADE, QUANT_CAIXA, ALIQUOTA_ICMS, ESTOQUE, "
        "PRECO_COMPRA, PRECO_VENDA, TIPOPROD, ATIVO, TIPO_PRODUTO, MARGEM_LUCRO, CONTROLAR_ESTOQUE, TRIBUTACAO, "
        "FRACIONADO, CODIGO_NCM, EDITA_DESC_PED, COMBUSTIVEL, IPPT, IAT, SINCRONIZADO, CST_INTERNO, CFOP_INTERNO, "
        "CSOSN_INTERNO, BENS_CONSUMO, PROD_COMPONENTE, PESAVEL, CST_PIS, CST_COFINS) values (6, 'QUEIJO MUSSARELA', "
        "'0000000000006', 'KG', 1, 18, 20, 24.00, 39.90, 0, 'T', 0, 66, 'S', 2, 'S', '04061010', 'N', 'N', 'T', 'A', "
        "'N', '000', '5102', '102', 'N', 'N', 'S', '01', '01') matching (ID)",
        "update or insert into ESTOQUE (ID, IDEMPRESA, IDPRODUTO, QUANTIDADE, ESTOQUE_DIA) values (6, 1, 6, 20, 20) "
        "matching (ID)",
    };
    for (const char* sql : comandos) c.ExecuteDirect(sql);
    // The rows above carry their own ids: their generators go past them, so that the next
    // product or stock row the till creates takes a new id.
    for (const char* tabela : {"PRODUTOS", "ESTOQUE"}) {
        db::TSQLQuery m(&c);
        m.SQL.Add(std::string("select coalesce(max(ID), 0), (select gen_id(") + tabela +
                  "_ID, 0) from rdb$database) from " + tabela);
        m.Open();
        const int64_t maior = m.Fields(0).AsLargeInt();
        const int64_t atual = m.Fields(1).AsLargeInt();
        m.Close();
        if (atual < maior)
            c.ExecuteDirect(std::string("alter sequence ") + tabela + "_ID restart with " + std::to_string(maior));
    }
    if (std::string(serie) != kSerieDemo) {
        c.ExecuteDirect(std::string("update DADOS_PDV set SERIAL_ECF = '") + serie +
                        "', MODELO_ECF = 'MP-4000 TH FI', MARCA_ECF = 'BEMATECH' where CAIXA = '001'");
        c.ExecuteDirect(std::string("update DADOS_TECNICOS set NUMSERFAB = '") + serie + "'");
    }
    // The rows written here carry the digest of their new contents, as the program's own
    // writes do, so that the PAF files show them untouched.
    const auto renovaDigesto = [&c](const std::string& tabela, const std::string& onde) {
        db::TSQLQuery l(&c);
        l.SQL.Add("select * from " + tabela + " where " + onde);
        l.Open();
        std::vector<std::pair<std::string, std::string>> digestos;
        for (l.First(); !l.Eof(); l.Next())
            digestos.emplace_back(l.FieldByName("ID").AsString(), GeraMD5Registro(l));
        l.Close();
        for (const auto& [id, md5] : digestos)
            c.ExecuteDirect("update " + tabela + " set MD5REGISTRO = '" + md5 + "' where ID = " + id);
    };
    renovaDigesto("PRODUTOS", "ID = 6");
    if (std::string(serie) != kSerieDemo) renovaDigesto("DADOS_TECNICOS", "1 = 1");
    // Federal, state and municipal rates of the demo's NCM codes (a small demo table).
    // NCM, then the national (and imported), state and municipal rates in percent.
    const char* const ncms[][4] = {{"27101259", "13.45", "25.00", "0"}, {"22071090", "12.10", "13.30", "0"},
                                   {"27101932", "13.45", "18.00", "0"}, {"22011000", "14.05", "18.00", "0"},
                                   {"04061010", "9.25", "18.00", "0"}};
    for (const auto& n : ncms)
        c.ExecuteDirect(std::string("update or insert into NCM (CODIGO, EXCECAO, TABELA, ALIQ_NACIONAL, "
                                    "ALIQ_IMPORTACAO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL) values ('") +
                        n[0] + "', 0, 0, " + n[1] + ", " + n[1] + ", " + n[2] + ", " + n[3] +
                        ") matching (CODIGO, EXCECAO)");
    db::TSQLQuery q(&c);
    q.SQL.Add("select razao_social, endereco, numero, bairro, cidade, uf, cep, cnpj_cpf, inscricao_rg from empresa "
              "where id = 1");
    q.Open();
    if (!q.IsEmpty()) {
        const auto t = [&q](int i) { return rtl::Trim(q.Fields(i).AsString()); };
        std::string cep = t(6);
        if (cep.size() == 8) cep = cep.substr(0, 5) + "-" + cep.substr(5);
        e.razao = t(0);
        e.endereco = t(1) + ", " + t(2) + "  -  " + t(3);
        e.cidade = t(4) + "  -  " + t(5) + "  -  " + cep;
        e.cnpj = CNPJFormatado(t(7));
        e.ie = t(8);
    }
    q.Close();
    c.Close();
    return e;
}
}

const char* const kSerieECFSimulada = "BE091010100011200042";

namespace {
void PreparaPasta(const std::string& pasta, bool fiscal) {
    const std::string p = rtl::IncludeTrailingPathDelimiter(pasta);
    const std::string pafIni = p + "ArqVerifica.ini";
    const char* const serie = fiscal ? kSerieECFSimulada : kSerieDemo;
    if (!rtl::FileExists(pafIni)) {
        ini::TIniFile ini(pafIni);
        ini.WriteString("PAFECF", "Serial", CodificaTexto(serie, paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("PAFECF", "Modelo", fiscal ? ecf::ecfBematech : ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", p + (fiscal ? "ECF-BEMATECH" : "impressora.txt"));
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteString("PAFECF", "PATHMENUFISCAL", p);
        ini.WriteString("FORMAPAGTO", "DINHEIRO", "DINHEIRO");
        // The whole system on show: card payments through the simulated TEF manager that the
        // till starts from Tef_Dial/ beside it, the scale's labels starting with 2, a fuel
        // station's Menu Fiscal, and a withdrawal asked for above 500,00 in the till.
        ini.WriteBool("TEF", "TEF", true);
        ini.WriteInteger("TEF", "NumCartoes", 2);
        ini.WriteInteger("TEF", "TIPOTEF", 0);
        ini.WriteString("BALANCA", "DIGITOVERIFICADOR", "2");
        ini.WriteInteger("BALANCA", "NUMDIGITOSCODIGO", 5);
        ini.WriteBool("GERAL", "POSTO", true);
        // Its four nozzles (tank, pump, nozzle), as the demo data base has them.
        const char* const bicos[][3] = {{"1", "1", "01"}, {"2", "1", "02"}, {"1", "2", "03"}, {"2", "2", "04"}};
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            ini.WriteString("POSTO", "TANQUE_" + n, CodificaTexto(bicos[i][0], paf::ChaveArqVerifica));
            ini.WriteString("POSTO", "BOMBA_" + n, CodificaTexto(bicos[i][1], paf::ChaveArqVerifica));
            ini.WriteString("POSTO", "BICO_" + n, CodificaTexto(bicos[i][2], paf::ChaveArqVerifica));
        }
        ini.WriteFloat("GERAL", "VALOR_SANGRIA", 500);
    }
    // The demo company is a fuel station and shop, no industry: its EFD ICMS/IPI declares
    // the activity "outros" and has no IPI assessment.
    {
        ini::TIniFile ini(p + "config.ini");
        if (!ini.ValueExists("SPED", "INDICADOR")) ini.WriteInteger("SPED", "INDICADOR", 1);
    }
    // The simulated tax authority of the demo (quendor-sefaz) is trusted through the
    // certificate it writes beside the program.
    {
        ini::TIniFile ini(pafIni);
        if (ini.ReadString("NFCE", "ARQUIVO_CA", "").empty()) ini.WriteString("NFCE", "ARQUIVO_CA", p + "sefaz-ac.pem");
    }
    // The demo till signs its files (the program-file list, the movement files) with a key of
    // its own, made once and readable by its user only.
    const std::string chave = p + "BrioEAD.pem";
    if (!rtl::FileExists(chave)) {
        paf::TBrioEAD ead;
        std::string publica, privada;
        ead.GerarChaves(publica, privada);
        rtl::WriteFileBytes(chave, privada);
        ::chmod(chave.c_str(), 0600);
    }
    const Empresa empresa = PreparaBancoDemo(p + "Dados/DADOS.GDB", serie);
    const std::string impressoraIni = p + "BrioECF001.INI";
    if (!fiscal && !rtl::FileExists(impressoraIni)) {
        ini::TIniFile ini(impressoraIni);
        ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
        ini.WriteString("Variaveis", "NumSerie", kSerieDemo);
        // The stand-in's header is the company's, as a fiscal printer is programmed.
        if (!empresa.razao.empty()) {
            const std::string linhas[] = {empresa.razao, empresa.endereco, empresa.cidade,
                                          "CNPJ: " + empresa.cnpj + "    IE: " + empresa.ie};
            for (int i = 0; i < 4; ++i) ini.WriteString("Cabecalho", "LIN00" + std::to_string(i), linhas[i]);
            ini.WriteString("Variaveis", "CNPJ", empresa.cnpj);
            ini.WriteString("Variaveis", "IE", empresa.ie);
        }
        // The stand-in printer's tax table: the substitution, non-taxed and
        // exempt totals and the 18 % rate of the demo's goods.
        const std::pair<const char*, double> aliquotas[] = {{"FF", 0}, {"NN", 0}, {"II", 0}, {"18", 18}};
        int i = 0;
        for (const auto& [descricao, aliquota] : aliquotas) {
            const std::string secao = "Aliquota" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            ini.WriteString(secao, "Descricao", descricao);
            ini.WriteFloat(secao, "Aliquota", aliquota);
            ++i;
        }
    }
}
}  // namespace

void PreparaPastaDemo(const std::string& pasta) { PreparaPasta(pasta, false); }
void PreparaPastaDemoECF(const std::string& pasta) { PreparaPasta(pasta, true); }

}  // namespace pos
