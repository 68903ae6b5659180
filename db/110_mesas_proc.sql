-- Restaurant tables: an item moved from one open table to another, as the
-- till and the waiters' terminals do it, in one statement. The item keeps its
-- row and takes the table it came from (ID_MESA_ORIGEM, NUMERO_MESA_ORIG);
-- an item not cancelled takes its total from one table's value to the other's.
-- O_RESULTADO: 0 moved; 1 the item is not on an open table; 2 the destination
-- is not an open table; 3 the item is on that table already.
set term ^ ;
create procedure MESA_TRANSFERE_ITEM (PID_ITEM INTEGER, PID_DESTINO INTEGER)
returns (O_RESULTADO INTEGER)
as
declare variable v_origem integer;
declare variable v_numero varchar(20);
declare variable v_total double precision;
declare variable v_cancelado varchar(1);
begin
  o_resultado = 1;
  select i.id_mesa, a.numero_mesa, coalesce(i.preco_total, 0), coalesce(i.cancelado, 'N')
    from mesas_itens i
    join mesas_abertas a on a.id = i.id_mesa
    where i.id = :pid_item and a.status = 0
    into :v_origem, :v_numero, :v_total, :v_cancelado;
  if (v_origem is null) then
  begin
    suspend;
    exit;
  end
  if (not exists(select 1 from mesas_abertas where id = :pid_destino and status = 0)) then
    o_resultado = 2;
  else if (v_origem = pid_destino) then
    o_resultado = 3;
  else
  begin
    update mesas_itens set id_mesa = :pid_destino, id_mesa_origem = :v_origem, numero_mesa_orig = :v_numero
      where id = :pid_item;
    if (v_cancelado <> 'S') then
    begin
      update mesas_abertas set valor = coalesce(valor, 0) - :v_total where id = :v_origem;
      update mesas_abertas set valor = coalesce(valor, 0) + :v_total where id = :pid_destino;
    end
    o_resultado = 0;
  end
  suspend;
end^
set term ; ^
