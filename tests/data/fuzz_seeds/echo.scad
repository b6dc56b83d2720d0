echo();
echo(1, "two", [3, 4]);
echo (x) ;
