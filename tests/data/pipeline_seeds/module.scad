module ring(r, w = 1) { difference() { circle(r + w); circle(r); } }
function f(x) = x * x + 1;
for (i = [1:3]) translate([i * 10, 0]) ring(f(i));
if (len([1, 2]) == 2) cube(1); else sphere(1);
echo("n = ", 3, [1:2:7], max(1, 2), sqrt(2));
