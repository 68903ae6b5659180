-- A busier November 2026 for the EFD-Contribuições file: 150 NFC-e of 15 items, 150 services sold
-- on pre-sales of 14 items and 60 fiscal coupons of 10 items, enough documents, items and details
-- for blocks A, C and F to write theirs ahead; situations, CFOP and rates vary, some missing, and
-- the amounts have cents that doubles do not hold exactly. One statement.
execute block as
  declare variable p INTEGER = 0;
  declare variable k INTEGER;
  declare variable dia TIMESTAMP;
begin
  insert into CLASSIFICACAO (ID, DESCRICAO, TIPO, TIPO_MOVIMENTO, BAIXAR_ESTOQUE, GERAR_MOVIMENTO, MODELO, SERIE,
    DEVOLUCAO, APROPRIAR_ICMS_AP, NATOP, CFOP, EXIBE_LISTA)
  values (5, 'PRESTACAO DE SERVICO', 4, 1, 'N', 'N', '2D', '1', 'N', 'S', 'SERVICO', '5933', 'N');
  while (p < 150) do
  begin
    dia = dateadd(mod(p, 30) day to timestamp '2026-11-01 09:00:00');
    insert into PEDIDO (ID, PEDIDO_NUM, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO, CONFIRMADA,
      VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL, CANCELADO, CLIENTE, CAIXA, IDEMPRESA, CHAVE_NFE, STATUS_NFE, NUMERO_DOC,
      BASE_ICMS, VALOR_ICMS, VALOR_PIS, VALOR_COFINS, BASE_PIS, BASE_COFINS, MODELO, IDPLANOCONTAS, VALOR_OUTROS)
    values (3000 + :p, 3000 + :p, 1 + mod(:p, 2), 1, :dia, :dia, 3, 'S', 87.35, 0, 0, 87.35, 'N', 'CLIENTE', '001', 1,
      '3526111122233300018165001' || lpad(100 + :p, 9, '0') || '1' || lpad(:p, 9, '0'), '100', 100 + :p, 87.35,
      15.72, 1.44, 6.64, 87.35, 87.35, '65', iif(mod(:p, 3) = 0, null, 1), iif(mod(:p, 7) = 0, 5, 0));
    k = 0;
    while (k < 15) do
    begin
      insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, ACRESCIMO,
        VALOR_TOTAL, CANCELADO, NUM_ITEM, CST, CFOP, ALIQ_ICMS, BASE_ICMS, VALOR_ICMS, UNIDADE, CST_PIS, ALIQ_PIS,
        BASE_PIS, VALOR_PIS, CST_COFINS, ALIQ_COFINS, BASE_COFINS, VALOR_COFINS)
      values (300000 + :p * 20 + :k, 3000 + :p, 1 + mod(:k, 5), 'ITEM ' || :k, 1.5 + mod(:k, 4) * 0.333,
        5.79 + mod(:k, 3) * 1.07, iif(mod(:k, 6) = 0, null, 0.1 * mod(:k, 2)), 0,
        round((1.5 + mod(:k, 4) * 0.333) * (5.79 + mod(:k, 3) * 1.07), 2), 'N', 1 + :k, '000',
        decode(mod(:k, 3), 0, '5102', 1, '5405', null), 18, 5.79 + :k, 1.04 + :k * 0.01, 'UN',
        decode(:k / 5, 0, '01', 1, '04', '50'), iif(mod(:k, 4) = 0, 0.65, 1.65), 5.79 + :k, 0.0955 + :k * 0.013,
        decode(:k / 5, 0, '01', 1, '06', null), 7.6, 5.79 + :k, 0.44 + :k * 0.021);
      k = k + 1;
    end
    -- A service on a pre-sale.
    insert into PEDIDO (ID, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO, VALOR, DESCONTO,
      VALOR_TOTAL, CANCELADO, IDEMPRESA, NUMDAV, COO, VALOR_OUTROS, BASE_ISS, VALOR_ISS, BASE_PIS, VALOR_PIS,
      BASE_COFINS, VALOR_COFINS)
    values (5000 + :p, 1 + mod(:p, 2), 1, :dia, :dia, 5, 140, 0, 140, 'N', 1, '' || (700 + :p), 0,
      iif(mod(:p, 4) = 0, 10, 0), 120, 6, 140, 0.91, 140, 4.2);
    k = 0;
    while (k < 14) do
    begin
      insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, VALOR_TOTAL,
        CANCELADO, ALIQ_ISS, BASE_ISS, VALOR_ISS, CST_PIS, ALIQ_PIS, BASE_PIS, VALOR_PIS, CST_COFINS, ALIQ_COFINS,
        BASE_COFINS, VALOR_COFINS, CFOP)
      values (600000 + :p * 20 + :k, 5000 + :p, 1 + mod(:k, 5), 'SERVICO ' || :k, 1 + mod(:k, 2), 9.99, iif(mod(:k, 5) = 0, 0.5, 0),
        9.99 * (1 + mod(:k, 2)), 'N', 5, 9.99, 0.4995, decode(mod(:k, 3), 0, '01', 1, null, '99'), 0.65, 9.99,
        0.0649, '01', 3, 9.99, 0.2997, '5933');
      k = k + 1;
    end
    p = p + 1;
  end
  p = 0;
  while (p < 60) do
  begin
    dia = dateadd(mod(p, 30) day to timestamp '2026-11-01 18:00:00');
    insert into PEDIDO (ID, PEDIDO_NUM, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO,
      CONFIRMADA, VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL, CANCELADO, CLIENTE, COO, CCF, CAIXA, IDEMPRESA, MODELO)
    values (7000 + :p, 7000 + :p, 1, 1, iif(mod(:p, 10) = 0, dateadd(-1 day to :dia), :dia), :dia, 1, 'S', 50, 0,
      0, 50, 'N', 'CONSUMIDOR', 5000 + :p, 800 + :p, '001', 1, '2D');
    k = 0;
    while (k < 10) do
    begin
      insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, ACRESCIMO,
        VALOR_TOTAL, CANCELADO, NUM_ITEM, CST, CFOP, UNIDADE, CST_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, ALIQ_COFINS,
        VALOR_COFINS)
      values (800000 + :p * 20 + :k, 7000 + :p, 1 + mod(:k, 5), 'CUPOM ' || :k, 20.123 + :k, 5.79, iif(mod(:k, 4) = 0,
        null, 0.01 * :k), 0, round((20.123 + :k) * 5.79, 2), 'N', 1 + :k, '060',
        decode(mod(:k, 4), 0, '5656', 1, '510', 2, '5102', null), 'L',
        decode(mod(:k, 5), 0, '01', 1, '1', 2, null, 3, '04', '49'), iif(mod(:k, 3) = 0, null, 1.65),
        0.0196 * :k, decode(mod(:k, 3), 0, '01', 1, '04', null), 7.6, 0.0901 * :k);
      k = k + 1;
    end
    p = p + 1;
  end
end
