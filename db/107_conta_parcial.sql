-- A partial payment of a receivable: the receivable is settled for the amount
-- paid and the rest becomes an additional receivable linked to it
-- (IDCTAVINCULADA), open, with the same customer, order and due date.
create exception CONTA_PARCIAL_INVALIDA 'Pagamento parcial inválido para a conta';

set term ^ ;
create procedure PROC_GRAVA_CONTA_PARCIAL (PIDCONTA INTEGER, PVALORPARCIAL DOUBLE PRECISION)
as
declare variable valor DOUBLE PRECISION;
declare variable status INTEGER;
declare variable novo INTEGER;
begin
  select valor_conta, coalesce(status, 0) from contas where id = :pidconta into :valor, :status;
  if (valor is null or status <> 0 or pvalorparcial is null or pvalorparcial <= 0
      or pvalorparcial >= valor) then
    exception conta_parcial_invalida;
  novo = gen_id(contas_id, 1);
  insert into contas (id, idcontato, data_lanc, origem, idpedido, tipo, numconta, serie, data_venc, data_quit,
    valor_conta, valor_desconto, valor_acrescimo, valor_quitato, status, contato, doc_contato, juros, multa,
    idos, idempresa, idctavinculada, parcelas)
  select :novo, idcontato, current_timestamp, origem, idpedido, tipo, numconta, serie, data_venc, null,
    valor_conta - :pvalorparcial, 0, 0, 0, 0, contato, doc_contato, 0, 0,
    idos, idempresa, id, parcelas
  from contas where id = :pidconta;
  update contas set valor_quitato = :pvalorparcial, data_quit = current_date, status = 1
  where id = :pidconta;
end^
set term ; ^
