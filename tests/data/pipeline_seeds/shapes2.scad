intersection(r = 0.5) { circle(4); square([6, 6], center = true); }
polygon([[0, 0], [5, 0], [2, 4]]);
scale([2, 0.5]) circle(3);
