function f(x, y) = x + y;
function g() = 1;
function h([a, b], _) = a;
