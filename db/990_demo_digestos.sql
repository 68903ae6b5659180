-- The record digests of the demo products as their rows stand after the scripts before this one,
-- so that the PAF files made from the demo data base show them untouched. A script that changes
-- a demo row, or adds one to a table with MD5REGISTRO, renews its line here.
update PRODUTOS set MD5REGISTRO = '1EEAE2B62DD86DF1BAC147F8354078FB' where ID = 1;
update PRODUTOS set MD5REGISTRO = '44FEBD1017051906FE1B2F4A94801112' where ID = 2;
update PRODUTOS set MD5REGISTRO = '54C43E243D0F5143FD61A6668125EAA4' where ID = 3;
update PRODUTOS set MD5REGISTRO = '40B02296EDA2FD5D73229E7B738132FA' where ID = 4;
update PRODUTOS set MD5REGISTRO = 'D47B358C67CCCC0494453236E6EA10B6' where ID = 5;
