-- The fiscal day: the totalisers of every stored Z reduction, the daily
-- PAF-ECF A2 rows, the columns of the manual notes, and the procedures that
-- stage the Sintegra registers of a period for the fiscal files.

create table REGISTRO60A (
  ID INTEGER NOT NULL,
  ID_REG60M INTEGER,
  ALIQUOTA_TRIB VARCHAR(20),
  TOTALIZADOR DOUBLE PRECISION,
  CAIXA VARCHAR(3),
  MD5REGISTRO VARCHAR(32),
  DATA_EMISSAO TIMESTAMP,
  HORA_EMISSAO TIMESTAMP,
  DATA_MOVIMENTO TIMESTAMP,
  SERIAECF VARCHAR(30),
  CONTADOR_REINICIO INTEGER,
  CONTADOR_REDUCAO INTEGER,
  constraint pk_registro60a primary key (id)
);

create index ix_registro60a_reg60m on REGISTRO60A (ID_REG60M);
create index ix_registro60m_crz on REGISTRO60M (CONTADOR_REDUCAO);

create table PAF_REGISTRO_A2 (
  ID INTEGER NOT NULL,
  DATA_MOVIMENTO DATE,
  DESCRICAO VARCHAR(50),
  COD_TIPO INTEGER,
  VALOR DOUBLE PRECISION,
  IDEMPRESA INTEGER,
  MD5REGISTRO VARCHAR(32),
  constraint pk_paf_registro_a2 primary key (id)
);

create generator REGISTRO60A_ID;
create generator PAF_REGISTRO_A2_ID;

-- The note number becomes text (an integer column can only widen to 11).
alter table REGISTRO61 alter NUM_ORDEM type VARCHAR(11);
alter table REGISTRO61
  add SERIE CHAR(2),
  add IDPRODUTO INTEGER,
  add DESCRICAO VARCHAR(50),
  add MARCA VARCHAR(20),
  add TIPO VARCHAR(20),
  add MODELO VARCHAR(2),
  add ESPECIE VARCHAR(20),
  add CAIXA VARCHAR(3),
  add ID_CLIENTE INTEGER,
  add CST VARCHAR(3),
  add CFOP VARCHAR(4),
  add ID_BICO_PERDA INTEGER;

set term ^ ;

-- The Sintegra code of an item's taxation: the rate in hundredths on four
-- digits, "F" substitution, "I" exempt, "N" not taxed.
create procedure PROC_ST_ALIQUOTA (PCST VARCHAR(3), PALIQ DOUBLE PRECISION)
returns (STALIQUOTA VARCHAR(4))
as
declare variable c VARCHAR(2);
begin
  c = right(trim(coalesce(:pcst, '')), 2);
  if (c in ('10', '30', '60', '70')) then staliquota = 'F';
  else if (c = '40') then staliquota = 'I';
  else if (c in ('41', '50', '51')) then staliquota = 'N';
  else if (coalesce(:paliq, 0) > 0) then staliquota = lpad(cast(round(:paliq * 100, 0) as integer), 4, '0');
  else staliquota = 'I';
  suspend;
end^

-- Register 50: the company's issued invoices (model 55) of the period, one
-- row per invoice, CFOP and rate.
create procedure PROC_REGISTRO_50 (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PEMPRESA INTEGER)
returns (CPFCNPJ VARCHAR(18), INSCRICAO VARCHAR(18), DATADOCUMENTO TIMESTAMP, UF CHAR(2), MODELO CHAR(3),
  SERIE VARCHAR(3), NUMERO VARCHAR(10), CFOP VARCHAR(4), EMISSORDOCUMENTO CHAR(1), VALORCONTABIL DOUBLE PRECISION,
  BASEDECALCULO DOUBLE PRECISION, ICMS DOUBLE PRECISION, ISENTAS DOUBLE PRECISION, OUTRAS DOUBLE PRECISION,
  ALIQUOTA DOUBLE PRECISION, SITUACAO CHAR(1))
as
begin
  for select p.cnpjcpf, p.inscest, p.data_entrega, p.uf_end_entrega, p.modelo, p.numero_doc, i.cfop,
        sum(i.valor_total), sum(coalesce(i.base_icms, 0)), sum(coalesce(i.valor_icms, 0)),
        coalesce(i.aliq_icms, 0), p.cancelado
      from pedido p inner join pedido_itens i on i.idpedido = p.id
      where p.data_entrega between :pdatai and :pdataf and p.idempresa = :pempresa
        and trim(p.modelo) = '55' and coalesce(i.cancelado, 'N') = 'N'
      group by p.id, p.cnpjcpf, p.inscest, p.data_entrega, p.uf_end_entrega, p.modelo, p.numero_doc, i.cfop,
        coalesce(i.aliq_icms, 0), p.cancelado
      into :cpfcnpj, :inscricao, :datadocumento, :uf, :modelo, :numero, :cfop, :valorcontabil, :basedecalculo,
        :icms, :aliquota, :situacao
  do
  begin
    serie = '1';
    emissordocumento = 'P';
    isentas = 0;
    outras = valorcontabil - basedecalculo;
    if (outras < 0) then outras = 0;
    situacao = iif(situacao = 'S', 'S', 'N');
    suspend;
  end
end^

-- Register 54: the items of the same invoices.
create procedure PROC_REGISTRO_54 (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PEMPRESA INTEGER)
returns (CPFCNPJ VARCHAR(18), MODELO CHAR(3), SERIE VARCHAR(3), NUMERO VARCHAR(10), CFOP VARCHAR(4), CST VARCHAR(3),
  NUMEROITEM INTEGER, CODIGO VARCHAR(14), DESCRICAO VARCHAR(50), QUANTIDADE DOUBLE PRECISION,
  VALOR DOUBLE PRECISION, VALORDESCONTO DOUBLE PRECISION, BASEDECALCULO DOUBLE PRECISION, BASEST DOUBLE PRECISION,
  VALORIPI DOUBLE PRECISION, ALIQUOTA DOUBLE PRECISION, UNIDADE CHAR(3))
as
begin
  for select p.cnpjcpf, p.modelo, p.numero_doc, i.cfop, i.cst, i.num_item, i.idproduto, i.descricao,
        i.quantidade, i.valor_total, coalesce(i.desconto, 0), coalesce(i.base_icms, 0), coalesce(i.base_icms_st, 0),
        coalesce(i.valor_ipi, 0), coalesce(i.aliq_icms, 0), i.unidade
      from pedido p inner join pedido_itens i on i.idpedido = p.id
      where p.data_entrega between :pdatai and :pdataf and p.idempresa = :pempresa
        and trim(p.modelo) = '55' and coalesce(i.cancelado, 'N') = 'N'
      order by p.id, i.num_item
      into :cpfcnpj, :modelo, :numero, :cfop, :cst, :numeroitem, :codigo, :descricao, :quantidade, :valor,
        :valordesconto, :basedecalculo, :basest, :valoripi, :aliquota, :unidade
  do
  begin
    serie = '1';
    suspend;
  end
end^

-- Register 60M: the Z reductions of the period.
create procedure PROC_REGISTRO_60M (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PEMPRESA INTEGER)
returns (EMISSAO TIMESTAMP, NUMSERIE VARCHAR(30), NUMORDEM INTEGER, MODELODOC CHAR(2), COOINICIAL INTEGER,
  COOFINAL INTEGER, CRZ INTEGER, CRO INTEGER, VENDABRUTA DOUBLE PRECISION, VALORGT DOUBLE PRECISION,
  CD_REGISTRO60M INTEGER)
as
declare variable caixa VARCHAR(3);
begin
  for select m.data_movimento, m.seriaecf, m.caixa, m.coo_inicial, m.coo_final, m.contador_reducao,
        m.contador_reinicio, m.venda_bruta, m.grande_total, m.id
      from registro60m m
      where m.data_movimento between :pdatai and :pdataf and m.idempresa = :pempresa
      order by m.data_movimento, m.seriaecf, m.contador_reducao
      into :emissao, :numserie, :caixa, :cooinicial, :coofinal, :crz, :cro, :vendabruta, :valorgt, :cd_registro60m
  do
  begin
    numordem = 0;
    if (trim(coalesce(caixa, '')) similar to '[0-9]+') then numordem = cast(trim(caixa) as integer);
    modelodoc = '2D';
    suspend;
  end
end^

-- Register 60A: the totalisers of one reduction.
create procedure PROC_REGISTRO_60A (PCDREG60M INTEGER)
returns (STALIQUOTA VARCHAR(20), VALOR DOUBLE PRECISION)
as
begin
  for select a.aliquota_trib, a.totalizador from registro60a a
      where a.id_reg60m = :pcdreg60m order by a.id
      into :staliquota, :valor
  do suspend;
end^

-- Register 60D: the day's items sold by the fiscal printer, per product and taxation.
create procedure PROC_REGISTRO_60D (PDATAEMIS TIMESTAMP)
returns (CODIGO VARCHAR(14), QUANTIDADE DOUBLE PRECISION, VALOR DOUBLE PRECISION, BASEDECALCULO DOUBLE PRECISION,
  STALIQUOTA VARCHAR(4), VALORICMS DOUBLE PRECISION, PERC_ICMS DOUBLE PRECISION, DESCRICAO VARCHAR(50),
  UNIDADE CHAR(3))
as
declare variable cst VARCHAR(3);
begin
  for select i.idproduto, i.cst, coalesce(i.aliq_icms, 0), max(i.descricao), max(i.unidade), sum(i.quantidade),
        sum(i.valor_total), sum(coalesce(i.base_icms, 0)), sum(coalesce(i.valor_icms, 0))
      from pedido p inner join pedido_itens i on i.idpedido = p.id
      where cast(p.data_entrega as date) = cast(:pdataemis as date) and coalesce(p.coo, 0) > 0
        and coalesce(p.cancelado, 'N') = 'N' and coalesce(i.cancelado, 'N') = 'N'
      group by i.idproduto, i.cst, coalesce(i.aliq_icms, 0)
      into :codigo, :cst, :perc_icms, :descricao, :unidade, :quantidade, :valor, :basedecalculo, :valoricms
  do
  begin
    select staliquota from proc_st_aliquota(:cst, :perc_icms) into :staliquota;
    suspend;
  end
end^

-- Register 60I: every item of the day's coupons.
create procedure PROC_REGISTRO_60I (PDATAEMIS TIMESTAMP)
returns (CUPOM INTEGER, ITEM INTEGER, CODIGO VARCHAR(14), QUANTIDADE DOUBLE PRECISION, VALOR DOUBLE PRECISION,
  BASEDECALCULO DOUBLE PRECISION, STALIQUOTA VARCHAR(4), VALORICMS DOUBLE PRECISION)
as
declare variable cst VARCHAR(3);
declare variable aliq DOUBLE PRECISION;
begin
  for select p.coo, i.num_item, i.idproduto, i.quantidade, i.valor_total, coalesce(i.base_icms, 0), i.cst,
        coalesce(i.aliq_icms, 0), coalesce(i.valor_icms, 0)
      from pedido p inner join pedido_itens i on i.idpedido = p.id
      where cast(p.data_entrega as date) = cast(:pdataemis as date) and coalesce(p.coo, 0) > 0
        and coalesce(p.cancelado, 'N') = 'N' and coalesce(i.cancelado, 'N') = 'N'
      order by p.coo, i.num_item
      into :cupom, :item, :codigo, :quantidade, :valor, :basedecalculo, :cst, :aliq, :valoricms
  do
  begin
    select staliquota from proc_st_aliquota(:cst, :aliq) into :staliquota;
    suspend;
  end
end^

-- Register 60R: the month's items sold by one printer, per month, product and taxation.
create procedure PROC_REGISTRO_60R (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PNUMSERIE VARCHAR(30))
returns (MESANO CHAR(6), CODIGO VARCHAR(14), QUANTIDADE DOUBLE PRECISION, VALOR DOUBLE PRECISION,
  BASEDECALCULO DOUBLE PRECISION, STALIQUOTA VARCHAR(4))
as
declare variable cst VARCHAR(3);
declare variable aliq DOUBLE PRECISION;
declare variable mes INTEGER;
declare variable ano INTEGER;
begin
  for select extract(month from p.data_entrega), extract(year from p.data_entrega), i.idproduto, i.cst,
        coalesce(i.aliq_icms, 0), sum(i.quantidade), sum(i.valor_total), sum(coalesce(i.base_icms, 0))
      from pedido p inner join pedido_itens i on i.idpedido = p.id
      where p.data_entrega between :pdatai and :pdataf and coalesce(p.coo, 0) > 0
        and trim(coalesce(p.numserieecf, '')) = trim(:pnumserie)
        and coalesce(p.cancelado, 'N') = 'N' and coalesce(i.cancelado, 'N') = 'N'
      group by 1, 2, 3, 4, 5
      into :mes, :ano, :codigo, :cst, :aliq, :quantidade, :valor, :basedecalculo
  do
  begin
    mesano = lpad(mes, 2, '0') || ano;
    select staliquota from proc_st_aliquota(:cst, :aliq) into :staliquota;
    suspend;
  end
end^

-- Register 61: the manual notes of the period, per day and rate.
create procedure PROC_REGISTRO_61 (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PEMPRESA INTEGER)
returns (EMISSAO TIMESTAMP, MODELO CHAR(2), SERIE CHAR(2), SUBSERIE CHAR(2), NUMORDEMINICIAL INTEGER,
  NUMORDEMFINAL INTEGER, VALOR DOUBLE PRECISION, BASEDECALCULO DOUBLE PRECISION, VALORICMS DOUBLE PRECISION,
  ISENTAS DOUBLE PRECISION, OUTRAS DOUBLE PRECISION, ALIQUOTA DOUBLE PRECISION)
as
begin
  for select r.data_emissao, coalesce(r.modelo, '02'), coalesce(r.serie, 'D'), coalesce(r.aliq_icms, 0),
        min(cast(r.num_ordem as integer)), max(cast(r.num_ordem as integer)), sum(coalesce(r.total, 0)),
        sum(coalesce(r.base_icms, 0)), sum(coalesce(r.valor_icms, 0))
      from registro61 r
      where r.data_emissao between :pdatai and :pdataf and r.idempresa = :pempresa
        and trim(coalesce(r.num_ordem, '')) similar to '[0-9]+'
      group by 1, 2, 3, 4
      into :emissao, :modelo, :serie, :aliquota, :numordeminicial, :numordemfinal, :valor, :basedecalculo,
        :valoricms
  do
  begin
    subserie = '';
    isentas = iif(aliquota = 0, valor, 0);
    outras = 0;
    suspend;
  end
end^

-- Called by the till after the automatic opening that follows a due
-- reduction. Its work belongs to the back office, which replaces this body
-- in the shared data base; the till's own data base keeps it empty.
create procedure PROC_GRAVA_REDZ_NAO_AUTOMATICA
as
begin
end^

set term ; ^
