// Tapered extrusions: the scale ramps from 0, so the lowest section is a point; a scale function
// can end in a point as well.
linear_extrude(height = 10, scale = 0.5) square(4, center = true);
rotate(30) linear_extrude(height = 6, scale = 2, twist = 45, center = true) circle(r = 3);
function s(z) = 1 - z / 4;
linear_extrude(height = 4, scale = s) polygon([[0, 0], [4, 0], [1, 3]]);
