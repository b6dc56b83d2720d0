for (i = [0:3]) echo(i);
for ([a, b] = [[1, 2]]) {}
for (_ = x) y();
