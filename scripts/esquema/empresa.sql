-- Run against duruzerivorar: gives one "Create table" statement per reference
-- table, written the way the program writes them from the same rows (type and
-- default upper-cased, index clauses as stored). Feed the output to the
-- company database.
SET SESSION group_concat_max_len = 1048576;
SELECT CONCAT('CREATE TABLE `', LOWER(NombreTabla), '` (',
              GROUP_CONCAT(
                IF(UPPER(TRIM(Campo)) LIKE '%KEY%',
                   TRIM(Campo),
                   CONCAT('`', TRIM(Campo), '` ', UPPER(TRIM(Tipo)),
                          IF(TRIM(Defaulti) = '', '', CONCAT(' default ', UPPER(TRIM(Defaulti))))))
                ORDER BY Numero SEPARATOR ','),
              ') ENGINE=MyISAM DEFAULT CHARSET=latin1;')
FROM estructuras
WHERE NombreTabla <> 'zzz'
GROUP BY LOWER(NombreTabla)
ORDER BY LOWER(NombreTabla);
